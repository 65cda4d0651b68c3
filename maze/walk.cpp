// The player's walk: a white disc moved along passages by the arrow keys until it enters the exit
// cell or Esc is pressed. It only reads the grid; the openings on screen are not passages.
#include "walk.h"

#include "drawing.h"
#include "graph.h"
#include "grid.h"
#include "session.h"

namespace {

constexpr uint16_t MARKER_COLOR = 15;

// The second codes of the plain arrow keys, which are also the capital letters H, K, M and P;
// their Ctrl and Alt variants have codes of their own and so name no direction.
uint8_t directionOfKey(uint8_t code) {
  switch (code) {
    case 72:
      return DIR_NORTH;
    case 75:
      return DIR_WEST;
    case 77:
      return DIR_EAST;
    case 80:
      return DIR_SOUTH;
    default:
      return 0;
  }
}

}  // namespace

void walkPlayer(uint16_t startColumn, uint16_t startRow, uint16_t targetColumn,
                uint16_t targetRow) {
  uint16_t column = startColumn, row = startRow;
  lastKey = 0;
  while (!(column == targetColumn && row == targetRow) && lastKey != CODE_ESC) {
    drawMarker(column, row, MARKER_COLOR);
    lastKey = ReadKey();
    if (lastKey == 0) lastKey = ReadKey();
    drawMarker(column, row, BACKGROUND_COLOR);
    const uint8_t direction = directionOfKey(lastKey);
    if (direction != 0 && (grid[column][row].flags & direction) != 0) {
      uint16_t c = column, r = row;
      if (stepCell(c, r, direction)) {
        column = c;
        row = r;
      }
    }
  }
}
