// The one-cell step and the round sizing, including the first round's size at a fresh start.
#include "grid.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graph.h"
#include "maze_support.h"
#include "memory.h"

namespace {

class GridTest : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }
};

struct StepCase {
  uint16_t column, row;
  uint8_t direction;
  bool inside;
  uint16_t toColumn, toRow;
};

TEST_F(GridTest, StepCellAtEveryEdgeAndInside) {
  setRound(47);  // 16 x 12, well inside the grid's capacity
  const StepCase cases[] = {
      {1, 5, DIR_WEST, false, 0, 5},    {16, 5, DIR_EAST, false, 17, 5},
      {7, 1, DIR_NORTH, false, 7, 0},   {7, 12, DIR_SOUTH, false, 7, 13},
      {1, 1, DIR_NORTH, false, 1, 0},   {16, 12, DIR_EAST, false, 17, 12},
      {7, 5, DIR_EAST, true, 8, 5},     {7, 5, DIR_NORTH, true, 7, 4},
      {7, 5, DIR_WEST, true, 6, 5},     {7, 5, DIR_SOUTH, true, 7, 6},
      {15, 12, DIR_EAST, true, 16, 12}, {16, 11, DIR_SOUTH, true, 16, 12},
      {2, 1, DIR_WEST, true, 1, 1},     {1, 2, DIR_NORTH, true, 1, 1},
  };
  for (const StepCase &c : cases) {
    uint16_t column = c.column, row = c.row;
    EXPECT_EQ(stepCell(column, row, c.direction), c.inside)
        << "(" << c.column << ", " << c.row << ") direction " << int(c.direction);
    EXPECT_EQ(column, c.toColumn);
    EXPECT_EQ(row, c.toRow);
  }
}

// The grid has room for 200 x 109 cells, but a round's area ends at columns and rows.
TEST_F(GridTest, StepCellTestsAgainstTheRoundNotTheCapacity) {
  setRound(95);  // 8 x 6
  uint16_t column = 8, row = 3;
  EXPECT_FALSE(stepCell(column, row, DIR_EAST));
  EXPECT_EQ(column, 9);
  column = 4, row = 6;
  EXPECT_FALSE(stepCell(column, row, DIR_SOUTH));
  EXPECT_EQ(row, 7);
  setRound(5);  // 200 x 109, the capacity itself
  column = 200, row = 109;
  EXPECT_FALSE(stepCell(column, row, DIR_EAST));
  column = 200, row = 109;
  EXPECT_FALSE(stepCell(column, row, DIR_SOUTH));
}

// The draws go cell size first, walk limit second; the grid size then follows from the area.
TEST_F(GridTest, ChooseRoundSizeDrawsSizeThenWalkLimit) {
  SeedRandom(7);
  chooseRoundSize();
  const uint16_t s = cellSize, limit = walkLimit;
  SeedRandom(7);
  uint32_t first;
  do first = Random(96) + 5;
  while (first >= 96);
  EXPECT_EQ(s, first);
  EXPECT_EQ(limit, Random(50) + 1);
}

struct SizeCase {
  uint16_t cellSize, columns, rows;
};

TEST_F(GridTest, GridSizeForCellSizes) {
  const SizeCase cases[] = {
      {5, 200, 109}, {6, 133, 99}, {10, 79, 59}, {17, 46, 35}, {47, 16, 12}, {94, 8, 6}, {95, 8, 6},
  };
  for (const SizeCase &c : cases) {
    // Find a seed whose first draws give the size, so the real operation computes it.
    bool found = false;
    for (uint32_t seed = 1; seed < 100000 && !found; ++seed) {
      SeedRandom(seed);
      chooseRoundSize();
      found = cellSize == c.cellSize;
    }
    ASSERT_TRUE(found) << "no seed gives cell size " << c.cellSize;
    EXPECT_EQ(columns, c.columns) << "cell size " << c.cellSize;
    EXPECT_EQ(rows, c.rows) << "cell size " << c.cellSize;
    EXPECT_EQ(halfCell, c.cellSize / 2);
  }
}

// Over many seeds: every size 5 .. 95 comes up and none above, although the first draw reaches
// 100 and is then drawn again; the right-most and bottom grid lines stay below the edge, or the
// capacity holds when the area would need more cells.
TEST_F(GridTest, EverySizeKeepsItsGridInsideTheAreaOrAtCapacity) {
  bool seen[101] = {};
  bool sawRedraw = false;
  for (uint32_t seed = 1; seed <= 5000; ++seed) {
    SeedRandom(seed);
    memory::clearCalls();
    chooseRoundSize();
    size_t sizeDraws = 0;
    for (const memory::Call &call : memory::calls())
      if (call.name == "Random" && call.arguments[0] == 96) ++sizeDraws;
    if (sizeDraws > 1) sawRedraw = true;
    ASSERT_GE(cellSize, 5);
    ASSERT_LE(cellSize, 95) << "seed " << seed;
    seen[cellSize] = true;
    EXPECT_EQ(halfCell, cellSize / 2);
    if (columns == MAX_COLUMNS && rows == MAX_ROWS) {
      EXPECT_TRUE(799 / cellSize > 200 || 599 / cellSize > 109);
      continue;
    }
    EXPECT_LT(columns * cellSize, 799);
    EXPECT_GE((columns + 1) * cellSize, 799);
    EXPECT_LT(rows * cellSize, 599);
    EXPECT_GE((rows + 1) * cellSize, 599);
  }
  for (int s = 5; s <= 95; ++s) EXPECT_TRUE(seen[s]) << "cell size " << s << " never drawn";
  EXPECT_TRUE(sawRedraw) << "no seed drew a size above 95 first";
}

#ifdef _WIN32
// Windows starts a copy of this program itself, also where Windows is an emulator (Wine).
std::string runProbe() {
  const std::string command = std::string(_pgmptr) + " --print-first-round";
  FILE *pipe = _popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  _pclose(pipe);
  return output;
}
#else
std::string selfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, size_t(length));
}

// Through the emulator that runs the tests, if any (a cross build sets TEST_EMULATOR): the system
// itself may not be able to start this program.
std::string runProbe() {
  const char *emulator = std::getenv("TEST_EMULATOR");
  std::string command = selfPath() + " --print-first-round";
  if (emulator != nullptr && *emulator != '\0') command = std::string(emulator) + " " + command;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}
#endif

// Two fresh starts of the program body (see main.cpp) size their first round alike, since no
// seeding comes before it.
TEST(FirstRound, SameSizeAtEveryStart) {
  const std::string first = runProbe(), second = runProbe();
  unsigned s = 0, limit = 0;
  ASSERT_EQ(std::sscanf(first.c_str(), "first round: cell size %u, walk limit %u", &s, &limit), 2)
      << first;
  EXPECT_GE(s, 5u);
  EXPECT_LE(s, 95u);
  EXPECT_GE(limit, 1u);
  EXPECT_LE(limit, 50u);
  EXPECT_EQ(first, second);
}

}  // namespace
