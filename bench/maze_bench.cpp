// Maze generation and the solution trace on the memory backend, with their drawing, for a few
// cell sizes from the largest grid (5) to the smallest (95), and the floor of a generation: the
// same draws and bit writes with no drawing and no platform calls at all. Counts cells per
// second. The memory backend is built without its call log, so, as in the programs, no time goes
// into recording calls or into asking whether to.
#include <benchmark/benchmark.h>

#include <cstring>

#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "memory.h"
#include "trace.h"
#include "twister.h"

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

// The floor: the generator's algorithm written as tightly as it goes, every call inlined, on a
// grid and frontier of its own: the same draws from the same generator in the same order, the
// same frontier and the same passage bits, and nothing drawn.
namespace bare {

Cell cells[MAX_COLUMNS + 2][MAX_ROWS + 2];
FrontierEntry entries[FRONTIER_CAPACITY + 1];
uint16_t count;
uint8_t open;
Twister generator;  // the random source's own generator

inline uint32_t draw(uint32_t n) {
  if (n <= 1) return 0;
  for (;;) {
    const uint32_t value = twisterDraw(generator);
    if (value >= n || value >= uint32_t(-n) % n) return value % n;
  }
}

inline uint8_t direction() {
  return uint8_t(1u << draw(4));
}

inline void note(uint16_t c, uint16_t r, uint8_t d) {
  Cell &cell = cells[c][r];
  const uint8_t state = cell.flags & CELL_STATE_MASK;
  if (state == CELL_FREE) {
    cell.flags |= CELL_FRONTIER;
    entries[++count] = FrontierEntry{uint8_t(c), uint8_t(r)};
    cell.frontierSlot = count;
    open |= d;
  } else if (state == CELL_FRONTIER) {
    open |= d;
  }
}

inline void join(uint16_t c, uint16_t r) {
  const uint16_t slot = cells[c][r].frontierSlot;
  const FrontierEntry last = entries[count--];
  cells[last.column][last.row].frontierSlot = slot;
  entries[slot] = last;
  open = 0;
  cells[c][r].flags |= CELL_IN_MAZE;
  if (c < columns) note(uint16_t(c + 1), r, DIR_EAST);
  if (r > 1) note(c, uint16_t(r - 1), DIR_NORTH);
  if (c > 1) note(uint16_t(c - 1), r, DIR_WEST);
  if (r < rows) note(c, uint16_t(r + 1), DIR_SOUTH);
}

inline void carve(uint16_t c, uint16_t r, uint8_t d) {
  cells[c][r].flags |= d;
  uint16_t nc = c, nr = r;
  if (stepCell(nc, nr, d)) cells[nc][nr].flags |= oppositeDirection(d);
}

void generate(uint32_t seed) {
  std::memset(cells, 0, sizeof cells);
  count = 0;
  open = 0;
  twisterSeed(generator, seed);
  const uint16_t startColumn = uint16_t(draw(columns) + 1);
  const uint16_t startRow = uint16_t(draw(rows) + 1);
  note(startColumn, startRow, DIR_EAST);
  join(startColumn, startRow);
  while (count > 0) {
    const FrontierEntry picked = entries[draw(count) + 1];
    uint16_t c = picked.column, r = picked.row;
    uint8_t d;
    for (;;) {
      d = direction();
      uint16_t nc = c, nr = r;
      if (stepCell(nc, nr, d) && (cells[nc][nr].flags & CELL_STATE_MASK) == CELL_IN_MAZE) break;
    }
    carve(c, r, d);
    join(c, r);
    for (uint16_t left = uint16_t(walkLimit - 1); left > 0 && count > 0 && open != 0; --left) {
      do {
        d = direction();
      } while ((open & d) == 0);
      carve(c, r, d);
      stepCell(c, r, d);
      join(c, r);
    }
  }
}

}  // namespace bare

void BM_GenerateMazeFloor(benchmark::State &state) {
  prepare(state);
  // The floor must build the very maze the generator builds from the same seed.
  clearMaze();
  SeedRandom(2024);
  growMaze();
  bare::generate(2024);
  for (uint16_t c = 0; c < MAX_COLUMNS + 2; ++c)
    for (uint16_t r = 0; r < MAX_ROWS + 2; ++r)
      if (bare::cells[c][r].flags != grid[c][r].flags) {
        state.SkipWithError("the floor builds a different maze");
        return;
      }
  for (auto _ : state) {
    bare::generate(GetTickCount());
    benchmark::DoNotOptimize(bare::cells);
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
BENCHMARK(BM_GenerateMazeFloor)->Apply(cellSizes);
BENCHMARK(BM_TraceSolution)->Apply(cellSizes);
