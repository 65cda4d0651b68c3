// The solution trace: a right-hand wall follower from the entry cell to the exit cell that keeps
// its route in the cells' CELL_ON_PATH bits and shows it as white discs. It holds no stack and
// no visited set, reads no keys, and relies on a perfect maze with every mark clear.
#include "trace.h"

#include "drawing.h"
#include "grid.h"

static constexpr uint16_t ROUTE_COLOUR = 15;
static constexpr uint16_t BACKGROUND_COLOUR = 0;

static uint8_t turnRight(uint8_t heading) {
  return heading == DIR_EAST ? DIR_SOUTH : uint8_t(heading >> 1);
}

static uint8_t turnLeft(uint8_t heading) {
  uint8_t turned = uint8_t(heading << 1);
  if (turned > 8) turned = uint8_t(turned >> 4);
  return turned;
}

// A step forward enters a cell off the route, whose mark is clear, so the cell left joins the
// route; a step back enters the previous route cell, whose mark is set, so the cell left drops
// off. Each cell's last disc therefore shows its final mark.
void traceSolution(uint16_t startColumn, uint16_t startRow, uint16_t targetColumn,
                   uint16_t targetRow) {
  uint16_t column = startColumn, row = startRow;
  uint8_t heading = DIR_EAST;  // as if just come in through the entry opening
  while (column != targetColumn || row != targetRow) {
    heading = turnRight(heading);
    while ((grid[column][row].flags & heading) == 0) heading = turnLeft(heading);
    const uint16_t leftColumn = column, leftRow = row;
    stepCell(column, row, heading);
    Cell &left = grid[leftColumn][leftRow];
    if ((grid[column][row].flags & CELL_ON_PATH) != 0)
      left.flags = uint8_t(left.flags & ~CELL_ON_PATH);
    else
      left.flags |= CELL_ON_PATH;
    drawMarker(leftColumn, leftRow,
               (left.flags & CELL_ON_PATH) != 0 ? ROUTE_COLOUR : BACKGROUND_COLOUR);
  }
  drawMarker(targetColumn, targetRow, ROUTE_COLOUR);
}
