// Cheapest insertion over the program-wide city tables. The exact distances matter: ties between
// edges are decided on the computed costs, so the rounding of every distance is fixed here.
#include "tour.h"

#include <cmath>
#include <cstring>

Point tour[CITY_COUNT + 1];
int32_t tourCount;
Point pending[CITY_COUNT + 1];
int32_t pendingCount;
Point newTour[CITY_COUNT + 1];
int32_t newTourCount;

// How the square root of a whole number s below 2^44 rounds first to a 64-bit significand and then
// to a double, with no type wider than a double. Let d = D * 2^e be the correctly rounded root, D
// from 2^52 to 2^53 - 1 (and e <= -31, the root being below 2^22). d is the answer unless rounding
// to 64 bits lands exactly on one of the midpoints m = M * 2^(e - 1) between d and its neighbours
// (M = 2D + 1 above, 2D - 1 below) and ties to even then take the neighbour, which they do only
// when D is odd. Rounding lands on m when the root lies closer to it than 2^(e - 12), half the
// spacing of 64-bit significands there; in whole numbers, with N = s * 2^(2 - 2e) - M^2, when
// |N| * 2^10 < M (never equal, M being odd). s * 2^(2 - 2e) is a multiple of 2^64, so for the
// midpoint above -N is M^2 modulo 2^64: it runs from 0 to 8D as the root runs from that midpoint
// down to the one below, whose N is 8D minus it. So 64-bit integers decide it exactly.

namespace {

// The double rounding of a correctly rounded root that passed the quick test in pointDistance.
double neighbourAtMidpoint(double root) {
  uint64_t bits;
  std::memcpy(&bits, &root, sizeof bits);
  const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const uint64_t above = 2 * significand + 1, below = 2 * significand - 1;
  const uint64_t gapAbove = above * above;  // -N for the midpoint above
  // An even root stays as it is either way.
  if (gapAbove <= above >> 10)
    bits += bits & 1;
  else if (8 * significand - gapAbove <= below >> 10)
    bits -= bits & 1;
  std::memcpy(&root, &bits, sizeof root);
  return root;
}

}  // namespace

// Whole-number coordinates below 800 (all the session stores) keep s exact and below 2^20.
double pointDistance(Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // Swapping the points only changes the signs of dx and dy, not s.
  const double s = dx * dx + dy * dy;
  const double root = std::sqrt(s);
  // The test of neighbourAtMidpoint with the wider margin of its two, on both sides at once: about
  // one root in 2,000 passes it, so the branch is nearly always predicted and the result waits for
  // the square root alone. Zero fails it and stays zero.
  uint64_t bits;
  std::memcpy(&bits, &root, sizeof bits);
  const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const uint64_t above = 2 * significand + 1;
  const uint64_t gapAbove = above * above;
  const uint64_t margin = above >> 10;
  if (gapAbove <= margin || gapAbove >= 8 * significand - margin) return neighbourAtMidpoint(root);
  return root;
}

namespace {

// Rebuilds the tour through newTour with p placed after tour[bestPosition], then copies newTour
// back whole. The cities move in blocks: before p, p, after p.
void insertCity(Point p, int32_t bestPosition) {
  if (bestPosition < tourCount) {
    std::memcpy(&newTour[1], &tour[1], size_t(bestPosition) * sizeof(Point));
    newTour[bestPosition + 1] = p;
    std::memcpy(&newTour[bestPosition + 2], &tour[bestPosition + 1],
                size_t(tourCount - bestPosition) * sizeof(Point));
  } else {
    std::memcpy(&newTour[1], &tour[1], CITY_COUNT * sizeof(Point));
    newTour[tourCount + 1] = p;
  }
  newTourCount = tourCount + 1;
  std::memcpy(&tour[1], &newTour[1], CITY_COUNT * sizeof(Point));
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
