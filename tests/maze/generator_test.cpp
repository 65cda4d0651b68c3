// The maze generator: the shape of every maze it carves, the picture it leaves, the frontier's
// bookkeeping, the growth walks, its seeding and the frontier overflow.
#include "generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawing.h"
#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"

namespace {

class GeneratorTest : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }
};

int popcount4(uint8_t flags) {
  return (flags & 1) + ((flags >> 1) & 1) + ((flags >> 2) & 1) + ((flags >> 3) & 1);
}

// The shape a generated maze must have, checked cell by cell with a flood fill of our own.
testing::AssertionResult isGeneratedMaze() {
  size_t passageBits = 0;
  for (uint16_t c = 0; c <= MAX_COLUMNS + 1; ++c) {
    for (uint16_t r = 0; r <= MAX_ROWS + 1; ++r) {
      const Cell &cell = grid[c][r];
      const CellPos pos{c, r};
      if (!insideArea(pos)) {
        if (cell.flags != 0 || cell.frontierSlot != 0)
          return testing::AssertionFailure() << "cell (" << c << ", " << r << ") outside is set";
        continue;
      }
      if ((cell.flags & CELL_STATE_MASK) != CELL_IN_MAZE || (cell.flags & 0xC0) != 0)
        return testing::AssertionFailure()
               << "cell (" << c << ", " << r << ") has flags " << int(cell.flags);
      for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH})
        if ((cell.flags & d) && !passageBetween(pos, d))
          return testing::AssertionFailure() << "passage " << int(d) << " of (" << c << ", " << r
                                             << ") leads out or is unpaired";
      passageBits += size_t(popcount4(cell.flags));
    }
  }
  const size_t cells = size_t(columns) * rows;
  if (passageBits != 2 * (cells - 1))
    return testing::AssertionFailure() << passageBits / 2 << " passages for " << cells << " cells";
  static bool reached[MAX_COLUMNS + 2][MAX_ROWS + 2];
  std::memset(reached, 0, sizeof reached);
  std::vector<CellPos> stack{{1, 1}};
  reached[1][1] = true;
  size_t count = 1;
  while (!stack.empty()) {
    const CellPos cell = stack.back();
    stack.pop_back();
    for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
      if (!passageBetween(cell, d)) continue;
      const CellPos next = neighbour(cell, d);
      if (reached[next.column][next.row]) continue;
      reached[next.column][next.row] = true;
      ++count;
      stack.push_back(next);
    }
  }
  if (count != cells)
    return testing::AssertionFailure() << "flood fill reaches " << count << " of " << cells;
  return testing::AssertionSuccess();
}

// Every cell size, walk limits 1 and 50 and several seeds: a spanning tree of the area, and a
// picture in which exactly the passages' walls are gone.
TEST_F(GeneratorTest, EveryMazeIsASpanningTreeAndTheScreenAgrees) {
  memory::setLogging(false);
  for (uint16_t s = 5; s <= 95; ++s) {
    const uint16_t limits[] = {1, 50};
    for (uint16_t limit : limits) {
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        setRound(s, limit);
        buildMaze(seed * 7919 + s);
        ASSERT_EQ(frontierCount, 0);
        ASSERT_TRUE(isGeneratedMaze()) << "cell size " << s << ", limit " << limit;
        if (seed == 1) {
          ASSERT_TRUE(screenShows({})) << "limit " << limit;
        }
      }
    }
  }
}

TEST_F(GeneratorTest, StartInTheCornerFillsTheFrontierEastThenSouth) {
  setRound(47);
  clearMaze();
  addToFrontier(1, 1, DIR_EAST);
  addToMaze(1, 1);
  ASSERT_EQ(frontierCount, 2);
  EXPECT_EQ(frontier[1].column, 2);
  EXPECT_EQ(frontier[1].row, 1);
  EXPECT_EQ(frontier[2].column, 1);
  EXPECT_EQ(frontier[2].row, 2);
  EXPECT_EQ(grid[2][1].frontierSlot, 1);
  EXPECT_EQ(grid[1][2].frontierSlot, 2);
  EXPECT_EQ(openMask, DIR_EAST | DIR_SOUTH);
  EXPECT_EQ(grid[1][1].flags, CELL_IN_MAZE);
  EXPECT_EQ(grid[2][1].flags, CELL_FRONTIER);
}

// An inside start lists its neighbours east, north, west, south; taking the second one out
// moves the last into its place; a neighbour already listed is not listed again but still
// counts as open.
TEST_F(GeneratorTest, FrontierOrderRemovalAndNoDuplicates) {
  setRound(47);
  clearMaze();
  addToFrontier(5, 5, DIR_EAST);
  addToMaze(5, 5);
  const CellPos expected[] = {{6, 5}, {5, 4}, {4, 5}, {5, 6}};
  ASSERT_EQ(frontierCount, 4);
  for (uint16_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(frontier[i].column, expected[i - 1].column);
    EXPECT_EQ(frontier[i].row, expected[i - 1].row);
  }
  EXPECT_EQ(openMask, 15);

  addToMaze(5, 4);  // B, at position 2
  ASSERT_EQ(frontierCount, 6);
  EXPECT_EQ(frontier[2].column, 5);  // D = (5, 6) moved into the gap
  EXPECT_EQ(frontier[2].row, 6);
  EXPECT_EQ(grid[5][6].frontierSlot, 2);
  EXPECT_EQ(frontier[3].column, 4);
  EXPECT_EQ(frontier[3].row, 5);
  // New neighbours of (5, 4) appended east, north, west: (6, 4), (5, 3), (4, 4).
  EXPECT_EQ(frontier[4].column, 6);
  EXPECT_EQ(frontier[4].row, 4);
  EXPECT_EQ(frontier[5].column, 5);
  EXPECT_EQ(frontier[5].row, 3);
  EXPECT_EQ(frontier[6].column, 4);
  EXPECT_EQ(frontier[6].row, 4);
  EXPECT_EQ(openMask, DIR_EAST | DIR_NORTH | DIR_WEST);

  const uint16_t before = frontierCount;
  openMask = 0;
  addToFrontier(6, 4, DIR_SOUTH);  // already listed
  EXPECT_EQ(frontierCount, before);
  EXPECT_EQ(openMask, DIR_SOUTH);
  addToFrontier(5, 5, DIR_WEST);  // in the maze: ignored
  EXPECT_EQ(openMask, DIR_SOUTH);
  for (uint16_t i = 1; i <= frontierCount; ++i)
    EXPECT_EQ(grid[frontier[i].column][frontier[i].row].frontierSlot, i);
}

// Drives the growth loop by hand to see each walk: it adds a chain of 1 .. walkLimit new cells,
// joined to the old maze by one passage at the picked cell, and stops short only where the last
// cell has no neighbour left outside the maze.
TEST_F(GeneratorTest, GrowthWalksAddChainsUpToTheLimit) {
  memory::setLogging(false);
  static bool wasInMaze[MAX_COLUMNS + 2][MAX_ROWS + 2];
  const uint16_t limits[] = {1, 2, 50};
  for (uint16_t limit : limits) {
    const uint16_t sizes[] = {10, 47};
    for (uint16_t s : sizes) {
      setRound(s, limit);
      ClearDevice();
      drawGrid();
      clearMaze();
      SeedRandom(limit * 100u + s);
      addToFrontier(3, 3, DIR_EAST);
      addToMaze(3, 3);
      size_t walks = 0, stoppedShort = 0;
      while (frontierCount > 0) {
        for (uint16_t c = 1; c <= columns; ++c)
          for (uint16_t r = 1; r <= rows; ++r)
            wasInMaze[c][r] = (grid[c][r].flags & CELL_STATE_MASK) == CELL_IN_MAZE;
        const FrontierEntry picked = frontier[Random(frontierCount) + 1];
        const CellPos first{picked.column, picked.row};
        growFrom(picked.column, picked.row);
        ++walks;
        std::vector<CellPos> added;
        for (uint16_t c = 1; c <= columns; ++c)
          for (uint16_t r = 1; r <= rows; ++r)
            if (!wasInMaze[c][r] && (grid[c][r].flags & CELL_STATE_MASK) == CELL_IN_MAZE)
              added.push_back({c, r});
        ASSERT_GE(added.size(), 1u);
        ASSERT_LE(added.size(), limit);
        // Follow the chain from the picked cell through passages between new cells.
        size_t joinsToOld = 0;
        for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
          const CellPos n = neighbour(first, d);
          if (passageBetween(first, d) && wasInMaze[n.column][n.row]) ++joinsToOld;
        }
        ASSERT_EQ(joinsToOld, 1u);
        CellPos at = first, from{0, 0};
        size_t length = 1;
        for (bool moved = true; moved;) {
          moved = false;
          for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
            const CellPos n = neighbour(at, d);
            if (!passageBetween(at, d) || wasInMaze[n.column][n.row] || n == from) continue;
            from = at, at = n, ++length, moved = true;
            break;
          }
        }
        ASSERT_EQ(length, added.size()) << "the new cells are not one chain";
        if (added.size() < limit && frontierCount > 0) {
          ++stoppedShort;
          for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
            const CellPos n = neighbour(at, d);
            if (insideArea(n)) {
              EXPECT_EQ(grid[n.column][n.row].flags & CELL_STATE_MASK, CELL_IN_MAZE);
            }
          }
        }
      }
      EXPECT_TRUE(isGeneratedMaze());
      if (limit == 1) {
        EXPECT_EQ(walks, size_t(columns) * rows - 1);
      }
      if (limit == 50) {
        EXPECT_GT(stoppedShort, 0u);
      }
    }
  }
}

struct Snapshot {
  uint8_t flags[MAX_COLUMNS + 2][MAX_ROWS + 2];
};

void takeSnapshot(Snapshot &into) {
  for (int c = 0; c < MAX_COLUMNS + 2; ++c)
    for (int r = 0; r < MAX_ROWS + 2; ++r) into.flags[c][r] = grid[c][r].flags;
}

// generateMaze draws the grid first, then seeds from the tick count, then draws the start cell,
// column first; carving again from the same seed gives the same maze passage for passage.
TEST_F(GeneratorTest, SeedsFromTheTickCountAfterTheWallsAndRepeatsFromTheSameSeed) {
  static Snapshot generated, again;
  setRound(17, 20);
  ClearDevice();
  memory::clearCalls();
  generateMaze();
  ASSERT_TRUE(isGeneratedMaze());
  takeSnapshot(generated);
  const auto &log = memory::calls();
  const size_t gridLines = size_t(columns) + rows + 2;
  ASSERT_GT(log.size(), gridLines + 4);
  EXPECT_EQ(log[0].name, "SetColor");
  EXPECT_EQ(log[0].arguments[0], 4);
  for (size_t i = 1; i <= gridLines; ++i) ASSERT_EQ(log[i].name, "Line") << i;
  ASSERT_EQ(log[gridLines + 1].name, "Randomize");
  EXPECT_EQ(log[gridLines + 2].name, "Random");
  EXPECT_EQ(log[gridLines + 2].arguments[0], columns);
  EXPECT_EQ(log[gridLines + 3].name, "Random");
  EXPECT_EQ(log[gridLines + 3].arguments[0], rows);
  size_t erased = 0;
  for (size_t i = gridLines + 2; i < log.size(); ++i) erased += log[i].name == "Line";
  EXPECT_EQ(erased, size_t(columns) * rows - 1);

  const uint32_t ticks = uint32_t(log[gridLines + 1].arguments[0]);
  for (int repeat = 0; repeat < 2; ++repeat) {
    clearMaze();
    SeedRandom(ticks);
    growMaze();
    takeSnapshot(again);
    EXPECT_EQ(std::memcmp(&generated, &again, sizeof generated), 0) << "repeat " << repeat;
  }
  clearMaze();
  SeedRandom(ticks + 1);
  growMaze();
  takeSnapshot(again);
  EXPECT_NE(std::memcmp(&generated, &again, sizeof generated), 0);
}

// A generation clears what the previous round left: its maze, its trace marks and cells beyond
// a smaller new area.
TEST_F(GeneratorTest, AGenerationStartsFromAnEmptyGrid) {
  memory::setLogging(false);
  setRound(5, 50);
  buildMaze(11);
  for (uint16_t c = 1; c <= 200; ++c) grid[c][7].flags |= CELL_ON_PATH;
  setRound(95, 3);
  ClearDevice();
  generateMaze();
  EXPECT_TRUE(isGeneratedMaze());
  EXPECT_TRUE(screenShows({}));
}

void reportWindowAtExit() {
  std::fprintf(stderr, "window open: %s\n", memory::windowOpen() ? "yes" : "no");
}

// Fills the frontier to its capacity of 5000 with cells of the largest area; the 5001st cell
// ends the process with exit code 1 after closing the window, and prints nothing itself.
TEST_F(GeneratorTest, FrontierOverflowClosesTheWindowAndExitsWithOne) {
  setRound(5);
  clearMaze();
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "SINUARO");
  memory::setLogging(false);
  uint16_t added = 0;
  for (uint16_t c = 1; c <= columns && added < FRONTIER_CAPACITY; ++c)
    for (uint16_t r = 1; r <= rows && added < FRONTIER_CAPACITY; ++r, ++added)
      addToFrontier(c, r, DIR_EAST);
  ASSERT_EQ(frontierCount, FRONTIER_CAPACITY);
  EXPECT_EQ(frontier[5000].column, 46);
  EXPECT_EQ(frontier[5000].row, 95);  // 45 full columns of 109 = 4905, then 95 more
  EXPECT_EQ(grid[46][95].frontierSlot, 5000);
  ASSERT_TRUE(memory::windowOpen());
  EXPECT_EXIT(
      {
        std::atexit(reportWindowAtExit);
        addToFrontier(46, 96, DIR_SOUTH);
        std::fprintf(stderr, "still running\n");
      },
      testing::ExitedWithCode(1), testing::StrEq("window open: no\n"));
}

}  // namespace
