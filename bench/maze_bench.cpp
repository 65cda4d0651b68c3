// Maze generation and the solution trace on the memory backend, with their drawing, for a few
// cell sizes from the largest grid (5) to the smallest (95). Counts cells per second; the call
// log is off, so no time goes into recording calls.
#include <benchmark/benchmark.h>

#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "memory.h"
#include "trace.h"

namespace {

void setRound(uint16_t s, uint16_t limit) {
  cellSize = s;
  halfCell = uint16_t(s / 2);
  walkLimit = limit;
  columns = uint16_t((GetMaxX() - 1) / s);
  rows = uint16_t((GetMaxY() - 1) / s);
  if (columns > MAX_COLUMNS || rows > MAX_ROWS) {
    columns = MAX_COLUMNS;
    rows = MAX_ROWS;
  }
}

void prepare(const benchmark::State &state) {
  memory::reset();
  memory::setLogging(false);
  setRound(uint16_t(state.range(0)), uint16_t(state.range(1)));
}

// The whole generation as a round runs it: wall grid, seeding from the clock, carving.
void BM_GenerateMaze(benchmark::State &state) {
  prepare(state);
  for (auto _ : state) {
    generateMaze();
    benchmark::DoNotOptimize(grid);
  }
  const int64_t cells = int64_t(columns) * rows;
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["cells"] = double(cells);
}

// One maze from a fixed seed, traced from a middle-left entry to a middle-right exit again and
// again; the marks of each trace are cleared before the next, inside the timing, since that
// costs one pass over the cells against the trace's one or two disc drawings per cell.
void BM_TraceSolution(benchmark::State &state) {
  prepare(state);
  clearMaze();
  SeedRandom(12345);
  growMaze();
  const uint16_t entryRow = uint16_t(rows / 2 + 1), exitRow = uint16_t(rows / 3 + 1);
  for (auto _ : state) {
    for (uint16_t c = 1; c <= columns; ++c)
      for (uint16_t r = 1; r <= rows; ++r) grid[c][r].flags &= uint8_t(~CELL_ON_PATH);
    traceSolution(1, entryRow, columns, exitRow);
    benchmark::DoNotOptimize(grid);
  }
  const int64_t cells = int64_t(columns) * rows;
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["cells"] = double(cells);
}

void cellSizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"cellSize", "walkLimit"});
  for (int64_t s : {5, 10, 47, 95}) b->Args({s, 25});
}

}  // namespace

BENCHMARK(BM_GenerateMaze)->Apply(cellSizes);
BENCHMARK(BM_TraceSolution)->Apply(cellSizes);
