// The solution trace on generated mazes: the discs and marks it leaves, checked against a
// breadth-first search of the passages, and a dead end it must back out of.
#include "trace.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"
#include "walk.h"

namespace {

void openGates(uint16_t entryRow, uint16_t exitRow) {
  eraseWall(1, entryRow, DIR_WEST);
  eraseWall(columns, exitRow, DIR_EAST);
}

// White discs exactly on the path's cells, both ends included; marks on the path before the
// exit and nowhere else.
void expectTraceResult(uint16_t entryRow, uint16_t exitRow, const char *context) {
  const CellPos entry{1, entryRow}, exit{columns, exitRow};
  const std::vector<CellPos> path = shortestPath(entry, exit);
  ASSERT_FALSE(path.empty()) << context;
  static bool onPath[MAX_COLUMNS + 2][MAX_ROWS + 2];
  for (auto &column : onPath)
    for (bool &p : column) p = false;
  for (const CellPos &cell : path) onPath[cell.column][cell.row] = true;
  for (uint16_t c = 1; c <= columns; ++c) {
    for (uint16_t r = 1; r <= rows; ++r) {
      const bool marked = (grid[c][r].flags & CELL_ON_PATH) != 0;
      const bool wanted = onPath[c][r] && !(CellPos{c, r} == exit);
      ASSERT_EQ(marked, wanted) << context << ": mark of (" << c << ", " << r << ")";
    }
  }
  ExpectedPicture expected;
  expected.entryRow = entryRow;
  expected.exitRow = exitRow;
  expected.discs = path;
  EXPECT_TRUE(screenShows(expected)) << context;
}

TEST(Trace, LeavesThePathFromEntryToExitOnManyMazes) {
  std::mt19937 pick(3);
  const uint16_t sizes[] = {5, 6, 9, 10, 17, 23, 47, 60, 94, 95};
  for (uint16_t s : sizes) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      memory::reset();
      memory::setLogging(false);
      setRound(s, uint16_t(seed == 1 ? 1 : 50 / seed));
      buildMaze(seed * 31 + s);
      const uint16_t entryRow = uint16_t(pick() % rows + 1);
      // One maze per size with entry and exit on the same row.
      const uint16_t exitRow = seed == 2 ? entryRow : uint16_t(pick() % rows + 1);
      openGates(entryRow, exitRow);
      traceSolution(1, entryRow, columns, exitRow);
      const std::string context =
          "cell size " + std::to_string(s) + ", seed " + std::to_string(seed);
      expectTraceResult(entryRow, exitRow, context.c_str());
    }
  }
}

// After a walk given up with Esc, somewhere inside the maze, the trace still starts from the
// entry and gives the same result.
TEST(Trace, RunsTheSameAfterAWalkEndedByEsc) {
  memory::reset();
  setRound(17, 10);
  buildMaze(77);
  const uint16_t entryRow = 4, exitRow = 30;
  openGates(entryRow, exitRow);
  memory::pushKeys({0, 77, 0, 80, 0, 77, 0, 72, 0, 80, 27});
  walkPlayer(1, entryRow, columns, exitRow);
  traceSolution(1, entryRow, columns, exitRow);
  expectTraceResult(entryRow, exitRow, "after Esc");
}

// A hand-made 8 x 6 maze: from the entry (1, 1) a dead-end branch runs south first, which the
// right-hand follower tries first; the way to the exit runs east along row 1. The dead end's
// discs are drawn on the way in and painted away on the way out, and its far cell never shows
// one.
TEST(Trace, BacksOutOfADeadEndAndPaintsItAway) {
  memory::reset();
  setRound(95);
  ClearDevice();
  drawGrid();
  clearMaze();
  auto open = [](uint16_t c, uint16_t r, uint8_t d) {
    const CellPos n = neighbour({c, r}, d);
    grid[c][r].flags |= d;
    grid[n.column][n.row].flags |= d == DIR_EAST ? DIR_WEST : DIR_NORTH;
    eraseWall(c, r, d);
  };
  for (uint16_t c = 1; c < 8; ++c) open(c, 1, DIR_EAST);   // row 1: the way to the exit
  for (uint16_t r = 1; r < 6; ++r) open(1, r, DIR_SOUTH);  // column 1: the dead end
  for (uint16_t c = 2; c <= 8; ++c)                        // the rest hangs off row 1
    for (uint16_t r = 1; r < 6; ++r) open(c, r, DIR_SOUTH);
  openGates(1, 1);
  memory::clearCalls();
  traceSolution(1, 1, 8, 1);
  expectTraceResult(1, 1, "hand-made maze");

  // The discs of column 1 below the entry come and go; (1, 6) is only ever painted black.
  const int s = 95, h = 47;
  size_t whiteAtFarEnd = 0, blackAtFarEnd = 0, whiteBelowEntry = 0, blackBelowEntry = 0;
  uint16_t color = 0;
  for (const memory::Call &call : memory::calls()) {
    if (call.name == "SetFillStyle") color = uint16_t(call.arguments[1]);
    if (call.name != "FillEllipse" || call.arguments[0] != s - h) continue;
    const long row = (call.arguments[1] + h) / s;
    if (row == 6) (color == 15 ? whiteAtFarEnd : blackAtFarEnd)++;
    if (row >= 2 && row <= 5) (color == 15 ? whiteBelowEntry : blackBelowEntry)++;
  }
  EXPECT_EQ(whiteAtFarEnd, 0u);
  EXPECT_EQ(blackAtFarEnd, 1u);
  EXPECT_EQ(whiteBelowEntry, 4u);
  EXPECT_EQ(blackBelowEntry, 4u);
}

}  // namespace
