// The maze game's one grid, the round values and the two operations on them. Nothing here draws
// or seeds the random source: the first round is sized from the generator's fixed start state.
#include "grid.h"

#include <cmath>

#include "graph.h"

Cell grid[MAX_COLUMNS + 2][MAX_ROWS + 2];

uint16_t cellSize;
uint16_t halfCell;
uint16_t columns;
uint16_t rows;
uint16_t walkLimit;

namespace {

// The largest count of cells whose far grid line stays below maxCoordinate: a quotient that
// comes out whole would put that line on the edge itself, so it loses one cell.
uint16_t cellsAlong(int16_t maxCoordinate) {
  double quotient = double(maxCoordinate) / double(cellSize);
  if (quotient == std::floor(quotient)) quotient -= 1.0;
  return uint16_t(quotient);
}

}  // namespace

void chooseRoundSize() {
  // random(96) + 5 reaches 100; sizes above 95 are drawn again rather than clamped, so that
  // 5 .. 95 stay equally likely.
  do {
    cellSize = uint16_t(Random(96) + 5);
  } while (cellSize >= 96);
  walkLimit = uint16_t(Random(50) + 1);
  columns = cellsAlong(GetMaxX());
  rows = cellsAlong(GetMaxY());
  if (columns > MAX_COLUMNS || rows > MAX_ROWS) {
    columns = MAX_COLUMNS;
    rows = MAX_ROWS;
  }
  halfCell = uint16_t(cellSize / 2);
}
