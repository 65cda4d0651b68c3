// The cost of building one round's tour: 50 cities, three to start and 47 inserted. Drawing and
// key reads are left out; only buildTour is measured.
#include <benchmark/benchmark.h>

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

// The floor of buildTour: its 3,666 square roots alone (three per edge tried: 3 + 4 + ... + 49
// edges over the 47 insertions), through the same pointDistance, in a bare loop.
void BM_SquareRootsOnly(benchmark::State &state) {
  const std::vector<Point> sets = drawRounds();
  size_t round = 0;
  for (auto _ : state) {
    const Point *c = &sets[round * CITY_COUNT];
    round = (round + 1) % ROUND_SETS;
    double sum = 0;
    for (int32_t size = INITIAL_TOUR_SIZE; size < CITY_COUNT; ++size)
      for (int32_t e = 0; e < size; ++e)
        sum += pointDistance(c[e], c[size]) + pointDistance(c[size], c[e + 1]) -
               pointDistance(c[e], c[e + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_BuildTour);
BENCHMARK(BM_SquareRootsOnly);
BENCHMARK(BM_LoadRoundOnly);

}  // namespace
