// Cheapest insertion over the program-wide city tables. The exact distances matter: ties between
// edges are decided on the computed costs, so the rounding of every distance is fixed here.
#include "tour.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "pointDistance rounds square roots to a 64-bit significand first: it needs the x87 "
              "80-bit long double, which this platform does not have");

Point tour[CITY_COUNT + 1];
int32_t tourCount;
Point pending[CITY_COUNT + 1];
int32_t pendingCount;
Point newTour[CITY_COUNT + 1];
int32_t newTourCount;

double pointDistance(Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // Whole-number coordinates below 800 keep the sum exact (below 2^20).
  const double s = dx * dx + dy * dy;
  return static_cast<double>(sqrtl(static_cast<long double>(s)));
}

namespace {

// Rebuilds the tour through newTour with p placed after tour[bestPosition].
void insertCity(Point p, int32_t bestPosition) {
  newTourCount = 0;
  if (bestPosition < tourCount) {
    bool written = false;
    int32_t r = 1;
    while (r <= tourCount) {
      ++newTourCount;
      if (r == bestPosition + 1 && !written) {
        newTour[newTourCount] = p;
        written = true;
      } else {
        newTour[newTourCount] = tour[r];
        ++r;
      }
    }
  } else {
    for (int32_t k = 1; k <= CITY_COUNT; ++k) newTour[k] = tour[k];
    newTourCount = tourCount + 1;
    newTour[newTourCount] = p;
  }
  for (int32_t k = 1; k <= CITY_COUNT; ++k) tour[k] = newTour[k];
  tourCount = newTourCount;
}

}  // namespace

void buildTour() {
  const int32_t n = pendingCount;
  for (int32_t i = 1; i <= n; ++i) {
    const Point p = pending[i];
    double bestCost = COST_SENTINEL;
    int32_t bestPosition = 0;
    for (int32_t j = 1; j <= tourCount; ++j) {
      const Point a = tour[j];
      const Point b = j < tourCount ? tour[j + 1] : tour[1];
      const double cost = (pointDistance(p, a) + pointDistance(p, b)) - pointDistance(a, b);
      // Strictly less: of equal costs the edge scanned first keeps the city.
      if (cost < bestCost) {
        bestPosition = j;
        bestCost = cost;
      }
    }
    insertCity(p, bestPosition);
  }
}
