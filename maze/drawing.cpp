// Walls and markers in pixels. These procedures only draw: they neither read nor write the grid,
// so keeping the picture in step with the cells' passage bits is the callers' business.
#include "drawing.h"

#include "graph.h"
#include "grid.h"

namespace {

constexpr uint16_t WALL_COLOR = 4;

}  // namespace

void drawGrid() {
  const uint16_t s = cellSize;
  SetColor(WALL_COLOR);
  const uint16_t height = uint16_t(rows * s);
  for (uint16_t i = 0; i <= columns; ++i) {
    const uint16_t x = uint16_t(i * s);
    Line(int16_t(x), 0, int16_t(x), int16_t(height));
  }
  const uint16_t width = uint16_t(columns * s);
  for (uint16_t j = 0; j <= rows; ++j) {
    const uint16_t y = uint16_t(j * s);
    Line(0, int16_t(y), int16_t(width), int16_t(y));
  }
}

// The segment stops one pixel short of the lattice points at both ends, so the red dots at the
// crossings survive every erasure, the entry and exit openings included.
void eraseWall(uint16_t column, uint16_t row, uint8_t direction) {
  const int16_t s = int16_t(cellSize);
  SetColor(BACKGROUND_COLOR);
  const int16_t x0 = int16_t((column - 1) * cellSize);
  const int16_t y0 = int16_t((row - 1) * cellSize);
  switch (direction) {
    case DIR_EAST:
      Line(int16_t(x0 + s), int16_t(y0 + 1), int16_t(x0 + s), int16_t(y0 + s - 1));
      break;
    case DIR_NORTH:
      Line(int16_t(x0 + 1), y0, int16_t(x0 + s - 1), y0);
      break;
    case DIR_WEST:
      Line(x0, int16_t(y0 + 1), x0, int16_t(y0 + s - 1));
      break;
    case DIR_SOUTH:
      Line(int16_t(x0 + 1), int16_t(y0 + s), int16_t(x0 + s - 1), int16_t(y0 + s));
      break;
    default:
      break;
  }
}

// The radius keeps the disc inside the cell's interior for every cell size, so painting it over
// in the background colour removes it without touching a wall.
void drawMarker(uint16_t column, uint16_t row, uint16_t color) {
  SetFillStyle(1, color);
  SetColor(color);
  const uint16_t radius = uint16_t((cellSize + 3) / 7);  // cellSize / 7 to the nearest; never a tie
  FillEllipse(int16_t(column * cellSize - halfCell), int16_t(row * cellSize - halfCell), radius,
              radius);
}
