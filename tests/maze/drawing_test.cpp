// Wall lattice, wall erasure and marker discs, checked on the memory backend's pixels.
#include "drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"

namespace {

// Palette index the grid's walls are drawn in; pixels here are read back as palette indexes, and
// black is 0.
constexpr uint8_t RED = 4;

// Each test starts from memory::reset(), so the canvas is black and no earlier round's settings
// carry over.
class DrawingTest : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }

  static void snapshot(uint8_t (&into)[600][800]) {
    std::memcpy(into, memory::canvas().pixels, sizeof into);
  }
  // Counts the canvas pixels that differ from a snapshot, so a drawing step can be judged by how
  // many pixels it touched.
  static size_t pixelsChangedFrom(const uint8_t (&before)[600][800]) {
    size_t changed = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) changed += memory::pixel(x, y) != before[y][x];
    return changed;
  }
  // Static, so the two 800 x 600 pictures (480,000 bytes each) sit outside the stack; each test
  // writes them before reading them.
  static uint8_t before[600][800];
  static uint8_t after[600][800];
};

uint8_t DrawingTest::before[600][800];
uint8_t DrawingTest::after[600][800];

// The lattice the checks expect at cell size 95: lines on multiples of 95, up to x = 760 (8 cells)
// and y = 570 (6 cells); everything else stays black.
TEST_F(DrawingTest, GridLinesOfTheSmallestGrid) {
  setRound(95);
  drawGrid();
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const bool vertical = x % 95 == 0 && x <= 760 && y <= 570;
      const bool horizontal = y % 95 == 0 && y <= 570 && x <= 760;
      ASSERT_EQ(memory::pixel(x, y), vertical || horizontal ? RED : 0) << x << ", " << y;
    }
  }
}

// A wall shared by two cells is the same segment seen from either side.
TEST_F(DrawingTest, ErasingAWallFromEitherSideGivesTheSamePixels) {
  // One wall named twice: from a cell with a direction, and from its neighbour with the opposite
  // direction.
  struct Case {
    uint16_t s, column, row;
    uint8_t direction, otherDirection;
    int16_t otherColumn, otherRow;
  };
  const Case cases[] = {
      {95, 3, 2, DIR_EAST, DIR_WEST, 4, 2},   {95, 3, 2, DIR_SOUTH, DIR_NORTH, 3, 3},
      {10, 1, 1, DIR_EAST, DIR_WEST, 2, 1},   {10, 78, 58, DIR_SOUTH, DIR_NORTH, 78, 59},
      {17, 45, 7, DIR_EAST, DIR_WEST, 46, 7}, {6, 7, 7, DIR_SOUTH, DIR_NORTH, 7, 8},
  };
  for (const Case &c : cases) {
    setRound(c.s);
    ClearDevice();
    drawGrid();
    snapshot(before);
    eraseWall(c.column, c.row, c.direction);
    // An erased wall turns s - 1 pixels black, the segment between its two lattice points; for s =
    // 95 that is 94.
    EXPECT_EQ(pixelsChangedFrom(before), size_t(c.s - 1)) << "cell size " << c.s;
    snapshot(after);
    ClearDevice();
    drawGrid();
    eraseWall(uint16_t(c.otherColumn), uint16_t(c.otherRow), c.otherDirection);
    // Erasing from the neighbour's side must give the very same canvas, byte for byte.
    EXPECT_EQ(std::memcmp(after, memory::canvas().pixels, sizeof after), 0)
        << "cell size " << c.s << ", cell (" << c.column << ", " << c.row << ")";
  }
}

TEST_F(DrawingTest, LatticePointsStayRedWhenAllFourWallsAreGone) {
  const uint16_t sizes[] = {5, 6, 47, 95};
  for (uint16_t s : sizes) {
    setRound(s);
    ClearDevice();
    drawGrid();
    for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) eraseWall(2, 2, d);
    // The corners of cell (2, 2) lie at s and 2s on both axes and stay red even with every wall
    // around the cell gone.
    for (int x : {int(s), 2 * s})
      for (int y : {int(s), 2 * s}) EXPECT_EQ(memory::pixel(x, y), RED) << "cell size " << s;
    // The four sides themselves are black from end to end between the corners.
    for (int k = 1; k < s; ++k) {
      EXPECT_EQ(memory::pixel(s, s + k), 0);
      EXPECT_EQ(memory::pixel(2 * s, s + k), 0);
      EXPECT_EQ(memory::pixel(s + k, s), 0);
      EXPECT_EQ(memory::pixel(s + k, 2 * s), 0);
    }
  }
}

TEST_F(DrawingTest, EntryOpeningLeavesItsEndsRed) {
  const uint16_t sizes[] = {5, 10, 95};
  for (uint16_t s : sizes) {
    setRound(s);
    const uint16_t row = 3;
    ClearDevice();
    drawGrid();
    snapshot(before);
    eraseWall(1, row, DIR_WEST);
    // Column 1's west wall is the left edge x = 0; for s = 10 and row 3 the opening is y 21 .. 29,
    // nine pixels, with y = 20 and y = 30 still red.
    EXPECT_EQ(pixelsChangedFrom(before), size_t(s - 1));
    for (int y = (row - 1) * s + 1; y <= row * s - 1; ++y) EXPECT_EQ(memory::pixel(0, y), 0);
    EXPECT_EQ(memory::pixel(0, (row - 1) * s), RED);
    EXPECT_EQ(memory::pixel(0, row * s), RED);
  }
}

TEST_F(DrawingTest, DirectionsOtherThanTheFourDrawNothing) {
  setRound(47);
  drawGrid();
  snapshot(before);
  // Zero, a two-bit mix, values above the four single bits and all bits set: each lies outside the
  // four directions.
  const uint8_t notDirections[] = {0, 3, 5, 16, 255};
  for (uint8_t d : notDirections) eraseWall(4, 4, d);
  EXPECT_EQ(pixelsChangedFrom(before), 0u);
}

// For every cell size: the disc is 2r + 1 pixels across around the cell's middle, lies wholly in
// the interior, and painting it black restores the cell, walls included.
TEST_F(DrawingTest, MarkerStaysInsideItsCellAndLeavesNoTrace) {
  for (uint16_t s = 5; s <= 95; ++s) {
    setRound(s);
    ClearDevice();
    drawGrid();
    const uint16_t column = uint16_t(columns < 3 ? columns : 3), row = 2;
    const int x0 = (column - 1) * s, y0 = (row - 1) * s;
    snapshot(before);
    drawMarker(column, row, 15);
    int minX = 800, maxX = -1, minY = 600, maxY = -1;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (memory::pixel(x, y) == before[y][x]) continue;
        ASSERT_EQ(memory::pixel(x, y), 15);
        ASSERT_TRUE(x > x0 && x < x0 + s && y > y0 && y < y0 + s)
            << "cell size " << s << ": disc pixel (" << x << ", " << y << ") outside the interior";
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
    const int r = markerRadius(s);
    // The centre is the cell's corner plus s - s / 2, half the cell rounded up; for s = 5 and
    // radius 1 the disc spans x0 + 2 .. x0 + 4, inside the interior x0 + 1 .. x0 + 4.
    const int cx = x0 + s - s / 2, cy = y0 + s - s / 2;
    EXPECT_EQ(minX, cx - r) << "cell size " << s;
    EXPECT_EQ(maxX, cx + r) << "cell size " << s;
    EXPECT_EQ(minY, cy - r) << "cell size " << s;
    EXPECT_EQ(maxY, cy + r) << "cell size " << s;
    // Repainting in colour 0 leaves no difference only because every disc pixel fell inside the
    // black interior.
    drawMarker(column, row, 0);
    EXPECT_EQ(pixelsChangedFrom(before), 0u) << "cell size " << s;
  }
  EXPECT_EQ(markerRadius(5), 1);
  EXPECT_EQ(markerRadius(10), 1);
  EXPECT_EQ(markerRadius(11), 2);
  EXPECT_EQ(markerRadius(95), 14);
}

// With cell size 5 the grid reaches x = 1000; what lies past x = 799 is simply not drawn.
TEST_F(DrawingTest, SmallestCellsRunPastTheRightEdgeHarmlessly) {
  setRound(5);
  // At cell size 5 the round has 200 columns, so the lattice runs on to x = 1000, past the
  // 800-pixel width; its bottom line is at y = 545 (109 rows of 5).
  ASSERT_EQ(columns, 200);
  drawGrid();
  for (int x = 0; x < 800; ++x) {
    EXPECT_EQ(memory::pixel(x, 0), RED);
    EXPECT_EQ(memory::pixel(x, 545), RED);
    EXPECT_EQ(memory::pixel(x, 546), 0);
    EXPECT_EQ(memory::pixel(x, 3), x % 5 == 0 ? RED : 0);
  }
  // x = 795 is the last vertical line within the area, red down to the bottom wall.
  for (int y = 0; y < 600; ++y) EXPECT_EQ(memory::pixel(795, y), y <= 545 ? RED : 0);
  snapshot(before);
  // Cells wholly outside: no visible change.
  for (uint16_t column = 161; column <= 200; ++column) {
    for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) eraseWall(column, 50, d);
    drawMarker(column, 109, 15);
  }
  EXPECT_EQ(pixelsChangedFrom(before), 0u);
  // Column 160 is cut at the edge: its disc spans x 797 .. 799 and its west wall is at x = 795.
  drawMarker(160, 1, 15);
  for (int x = 797; x <= 799; ++x) EXPECT_EQ(memory::pixel(x, 3), 15);
  eraseWall(160, 1, DIR_WEST);
  EXPECT_EQ(memory::pixel(795, 2), 0);
  eraseWall(160, 1, DIR_EAST);  // at x = 800, off the area
  // The cut marker adds 3 x 3 pixels and the west wall adds 4 (s - 1); the east wall at x = 800
  // adds none.
  EXPECT_EQ(pixelsChangedFrom(before), size_t(3 * 3 + 4));
}

}  // namespace
