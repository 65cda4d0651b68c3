// The cost of building one round's tour: 50 cities, three to start and 47 inserted. Drawing and
// key reads are left out; only buildTour is measured, against bare loops of its distances.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tour.h"

namespace {

constexpr int ROUND_SETS = 1024;

// Many rounds of cities drawn up front like the program draws them, so that each iteration builds
// a fresh round; putting one back in the tables is a copy of 50 points, small beside the build.
std::vector<Point> drawRounds() {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> xs(0, 798), ys(0, 598);
  std::vector<Point> sets(size_t(ROUND_SETS) * CITY_COUNT);
  for (Point &p : sets) {
    p.x = double(xs(generator));
    p.y = double(ys(generator));
  }
  return sets;
}

void loadRound(const Point *cities) {
  tourCount = 0;
  pendingCount = 0;
  for (int32_t i = 0; i < CITY_COUNT; ++i) {
    if (i < INITIAL_TOUR_SIZE)
      tour[++tourCount] = cities[i];
    else
      pending[++pendingCount] = cities[i];
  }
}

void BM_BuildTour(benchmark::State &state) {
  const std::vector<Point> sets = drawRounds();
  size_t round = 0;
  for (auto _ : state) {
    loadRound(&sets[round * CITY_COUNT]);
    round = (round + 1) % ROUND_SETS;
    buildTour();
    benchmark::DoNotOptimize(tour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The share of the figure above that is only putting the cities back.
void BM_LoadRoundOnly(benchmark::State &state) {
  const std::vector<Point> sets = drawRounds();
  size_t round = 0;
  for (auto _ : state) {
    loadRound(&sets[round * CITY_COUNT]);
    round = (round + 1) % ROUND_SETS;
    benchmark::DoNotOptimize(tour);
    benchmark::ClobberMemory();
  }
}

double plainRoot(Point a, Point b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// The distances BM_BuildTour takes, three for every edge it scans (3,666 a round), in a bare loop
// over the same round's cities with nothing chosen or inserted: the edges run through the cities
// in drawn order, as many as the tour has at each insertion.
template <double (*distance)(Point, Point)>
void distancesOnly(benchmark::State &state) {
  const std::vector<Point> sets = drawRounds();
  size_t round = 0;
  for (auto _ : state) {
    const Point *cities = &sets[round * CITY_COUNT];
    round = (round + 1) % ROUND_SETS;
    double total = 0;
    for (int32_t i = INITIAL_TOUR_SIZE; i < CITY_COUNT; ++i) {
      const Point p = cities[i];
      for (int32_t j = 0; j < i; ++j) {
        const Point a = cities[j], b = cities[j + 1 < i ? j + 1 : 0];
        total += (distance(p, a) + distance(p, b)) - distance(a, b);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The floor of BM_BuildTour: a bare loop of its distances.
void BM_DistancesOnly(benchmark::State &state) {
  distancesOnly<pointDistance>(state);
}

// The same loop with plain correctly rounded square roots: what the double rounding of
// pointDistance costs.
void BM_PlainSquareRootsOnly(benchmark::State &state) {
  distancesOnly<plainRoot>(state);
}

BENCHMARK(BM_BuildTour);
BENCHMARK(BM_DistancesOnly);
BENCHMARK(BM_PlainSquareRootsOnly);
BENCHMARK(BM_LoadRoundOnly);

}  // namespace
