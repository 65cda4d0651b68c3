// Independent reference computations for the maze tests: nothing here calls the maze code
// except to build a maze to look at.
#include "maze_support.h"

#include <cmath>
#include <deque>

#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "memory.h"

// The round follows the area as 798 div s by 598 div s, so at s = 47 it is 16 x 12, and at s = 95
// it is 8 x 6.
void setRound(uint16_t s, uint16_t limit) {
  cellSize = s;
  halfCell = uint16_t(s / 2);
  walkLimit = limit;
  columns = uint16_t(798 / s);
  rows = uint16_t(598 / s);
  // Both sizes are clamped together, so a round is either fully sized by the area or exactly the
  // capacity. At s = 5 the columns (159) fit but the rows (119) do not, so the round becomes 200 x
  // 109.
  if (columns > MAX_COLUMNS || rows > MAX_ROWS) {
    columns = MAX_COLUMNS;
    rows = MAX_ROWS;
  }
}

// The seed is set just before growMaze, after the drawing and clearing calls, so the generator's
// draws depend on the seed alone.
void buildMaze(uint32_t seed) {
  ClearDevice();
  drawGrid();
  clearMaze();
  SeedRandom(seed);
  growMaze();
}

// Any direction other than east, north or west is treated as south. Stepping west from column 0 or
// north from row 0 wraps the unsigned value.
CellPos neighbour(CellPos cell, uint8_t direction) {
  switch (direction) {
    case DIR_EAST:
      return {uint16_t(cell.column + 1), cell.row};
    case DIR_NORTH:
      return {cell.column, uint16_t(cell.row - 1)};
    case DIR_WEST:
      return {uint16_t(cell.column - 1), cell.row};
    default:
      return {cell.column, uint16_t(cell.row + 1)};
  }
}

// Cells are numbered from 1, so index 0 and index columns + 1 (or rows + 1) are outside the area.
bool insideArea(CellPos cell) {
  return cell.column >= 1 && cell.column <= columns && cell.row >= 1 && cell.row <= rows;
}

static uint8_t reverse(uint8_t direction) {
  switch (direction) {
    case DIR_EAST:
      return DIR_WEST;
    case DIR_NORTH:
      return DIR_SOUTH;
    case DIR_WEST:
      return DIR_EAST;
    default:
      return DIR_NORTH;
  }
}

// Because of the short-circuit, the target cell's bits are read only after it is known to lie
// inside the area. A bit set on one side only is not a passage.
bool passageBetween(CellPos from, uint8_t direction) {
  const CellPos to = neighbour(from, direction);
  return insideArea(to) && (grid[from.column][from.row].flags & direction) != 0 &&
         (grid[to.column][to.row].flags & reverse(direction)) != 0;
}

// The arrays are static and have two extra slots for the border indices. seen is cleared on every
// call, but cameFrom is not; this is harmless because it is read only for cells marked seen in
// this search.
std::vector<CellPos> shortestPath(CellPos start, CellPos target) {
  static CellPos cameFrom[MAX_COLUMNS + 2][MAX_ROWS + 2];
  static bool seen[MAX_COLUMNS + 2][MAX_ROWS + 2];
  for (auto &column : seen)
    for (bool &s : column) s = false;
  std::deque<CellPos> queue{start};
  seen[start.column][start.row] = true;
  while (!queue.empty()) {
    const CellPos cell = queue.front();
    queue.pop_front();
    if (cell == target) break;
    for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
      if (!passageBetween(cell, d)) continue;
      const CellPos next = neighbour(cell, d);
      if (seen[next.column][next.row]) continue;
      seen[next.column][next.row] = true;
      cameFrom[next.column][next.row] = cell;
      queue.push_back(next);
    }
  }
  std::vector<CellPos> path;
  // An unreachable target gives an empty path. When start equals target, the path holds that
  // single cell.
  if (!seen[target.column][target.row]) return path;
  for (CellPos cell = target;; cell = cameFrom[cell.column][cell.row]) {
    path.insert(path.begin(), cell);
    if (cell == start) break;
  }
  return path;
}

// For example, s = 10 gives 1.43, which rounds to 1, and s = 95 gives 13.57, which rounds to 14.
int markerRadius(uint16_t s) {
  return int(std::lround(double(s) / 7.0));
}

namespace {

constexpr uint8_t RED = 4;
constexpr uint8_t WHITE = 15;

// The pixels of one disc of radius r, drawn by the platform's own rasteriser on a scratch area.
struct DiscShape {
  // A radius of -1 means no shape has been rendered yet.
  int radius = -1;
  bool inside[64][64];
};

// Only the last radius is cached. The disc is centred at (32, 32), so offsets from -32 to 31 index
// the table directly.
const DiscShape &discShape(int r) {
  static DiscShape shape;
  static Canvas scratch;
  if (shape.radius != r) {
    canvasReset(scratch);
    scratch.color = WHITE;
    scratch.fillColor = WHITE;
    canvasFillEllipse(scratch, 32, 32, r, r);
    for (int dy = -32; dy < 32; ++dy)
      for (int dx = -32; dx < 32; ++dx)
        shape.inside[dy + 32][dx + 32] = scratch.pixels[32 + dy][32 + dx] == WHITE;
    shape.radius = r;
  }
  return shape;
}

}  // namespace

// Every pixel is checked, and the first mismatch ends the check. Grid lines lie at multiples of s
// up to the width and height inclusive, and crossings are always red.
testing::AssertionResult screenShows(const ExpectedPicture &expected) {
  const int s = cellSize;
  const int width = columns * s, height = rows * s;
  static bool disc[MAX_COLUMNS + 2][MAX_ROWS + 2];
  for (auto &column : disc)
    for (bool &d : column) d = false;
  for (const CellPos &cell : expected.discs) disc[cell.column][cell.row] = true;
  const DiscShape &shape = discShape(markerRadius(cellSize));
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t want = 0;
      if (x <= width && y <= height) {
        // With s = 10, the pixel (30, 45) lies on the wall between columns 3 and 4 in row 5, so
        // that wall is open when column 3 has its east bit set.
        const bool onVertical = x % s == 0, onHorizontal = y % s == 0;
        if (onVertical && onHorizontal) {
          want = RED;
        } else if (onVertical) {
          const int i = x / s, row = y / s + 1;
          const bool open = (i >= 1 && i < columns && (grid[i][row].flags & DIR_EAST)) ||
                            (i == 0 && row == expected.entryRow) ||
                            (i == columns && row == expected.exitRow);
          want = open ? 0 : RED;
        } else if (onHorizontal) {
          const int j = y / s, column = x / s + 1;
          const bool open = j >= 1 && j < rows && (grid[column][j].flags & DIR_SOUTH);
          want = open ? 0 : RED;
        } else {
          const int column = x / s + 1, row = y / s + 1;
          if (disc[column][row]) {
            // A disc is centred at column * s - s / 2; for s = 10 and column 3, that gives x = 25.
            const int dx = x - (column * s - s / 2), dy = y - (row * s - s / 2);
            const int r = shape.radius;
            if (dx >= -r && dx <= r && dy >= -r && dy <= r && shape.inside[dy + 32][dx + 32])
              want = WHITE;
          }
        }
      }
      const uint8_t got = memory::pixel(x, y);
      if (got != want)
        return testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(got) << ", expected " << int(want)
               << " (cell size " << s << ", " << columns << " x " << rows << ")";
    }
  }
  return testing::AssertionSuccess();
}

// Only the centre pixel of each cell is sampled. If several centres are white, the test fails and
// the last one found is returned.
CellPos discOnScreen() {
  CellPos found{0, 0};
  const int s = cellSize;
  for (uint16_t c = 1; c <= columns; ++c) {
    for (uint16_t r = 1; r <= rows; ++r) {
      const int x = c * s - s / 2, y = r * s - s / 2;
      if (x > 799 || y > 599 || memory::pixel(x, y) != WHITE) continue;
      EXPECT_EQ(found.column, 0) << "a second disc at (" << c << ", " << r << ")";
      found = CellPos{c, r};
    }
  }
  return found;
}
