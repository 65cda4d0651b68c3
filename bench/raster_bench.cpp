// Throughput of the shared rasteriser through the platform interface on the memory backend:
// lines, circles, discs and clearing per second. No window and no pacing, so these are the
// drawing costs alone, not what the window backend lets through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graph.h"
#include "memory.h"

namespace {

struct Segment {
  int16_t x1, y1, x2, y2;
};

void openArea() {
  memory::reset();
  memory::setLogging(false);
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "bench");
}

// A fixed set of shapes drawn round and round, so every run measures the same work.
std::vector<Segment> randomSegments(int maxLength) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> x(0, 799), y(0, 599), d(-maxLength, maxLength);
  std::vector<Segment> segments(1024);
  for (Segment &s : segments) {
    s.x1 = int16_t(x(rng)), s.y1 = int16_t(y(rng));
    s.x2 = int16_t(s.x1 + d(rng)), s.y2 = int16_t(s.y1 + d(rng));
  }
  return segments;
}

// Lines in random directions, up to the given length on each axis (the maze's walls are short,
// the tour's edges long).
void BM_Line(benchmark::State &state) {
  openArea();
  const std::vector<Segment> segments = randomSegments(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const Segment &s = segments[i++ % segments.size()];
    Line(s.x1, s.y1, s.x2, s.y2);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Line)->Arg(10)->Arg(100)->Arg(800);

void BM_Circle(benchmark::State &state) {
  openArea();
  const std::vector<Segment> centres = randomSegments(0);
  const uint16_t r = uint16_t(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Segment &c = centres[i++ % centres.size()];
    Circle(c.x1, c.y1, r);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Circle)->Arg(3)->Arg(50)->Arg(250);

// Filled discs as the maze game's markers are drawn: outline and fill in one colour.
void BM_Disc(benchmark::State &state) {
  openArea();
  SetColor(15);
  SetFillStyle(1, 15);
  const std::vector<Segment> centres = randomSegments(0);
  const uint16_t r = uint16_t(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Segment &c = centres[i++ % centres.size()];
    FillEllipse(c.x1, c.y1, r, r);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Disc)->Arg(1)->Arg(14);

void BM_ClearDevice(benchmark::State &state) {
  openArea();
  for (auto _ : state) ClearDevice();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600);
}
BENCHMARK(BM_ClearDevice);

}  // namespace
