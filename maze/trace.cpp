// The solution trace: a right-hand wall follower from the entry cell to the exit cell that keeps
// its route in the cells' CELL_ON_PATH bits and shows it as white discs. It holds no stack and
// no visited set, reads no keys, and relies on a perfect maze with every mark clear.
#include "trace.h"

#include "drawing.h"
#include "grid.h"

namespace {

constexpr uint16_t ROUTE_COLOR = 15;

constexpr uint8_t turnRight(uint8_t heading) {
  return heading == DIR_EAST ? DIR_SOUTH : uint8_t(heading >> 1);
}

constexpr uint8_t turnLeft(uint8_t heading) {
  uint8_t turned = uint8_t(heading << 1);
  if (turned > 8) turned = uint8_t(turned >> 4);
  return turned;
}

// Cells are stepped through as one array, grid's rows laid end to end: a step east or west is a
// whole column of cells.
constexpr int COLUMN_CELLS = MAX_ROWS + 2;

// A heading's step in cells of that array.
constexpr int cellStep(uint8_t heading) {
  switch (heading) {
    case DIR_EAST:
      return COLUMN_CELLS;
    case DIR_NORTH:
      return -1;
    case DIR_WEST:
      return -COLUMN_CELLS;
    default:  // DIR_SOUTH
      return 1;
  }
}

// The follower's whole choice in one look-up, so that the step costs no branch on the maze's
// shape and as short a chain of dependent loads as it can: for each heading come in with and each
// set of passages out of a cell, the first passage found turning right, then left one quarter at
// a time, with its step. A cell without passages keeps the heading (a perfect maze has none on
// the route).
struct Turn {
  int16_t step;
  uint8_t heading;
};

struct Turns {
  Turn next[16][16];  // [heading][passage bits]
};

constexpr Turns makeTurns() {
  Turns turns{};
  for (uint8_t heading = DIR_EAST; heading <= DIR_SOUTH; heading = uint8_t(heading * 2))
    for (uint8_t passages = 0; passages < 16; ++passages) {
      uint8_t out = turnRight(heading);
      for (int tries = 0; tries < 4 && (passages & out) == 0; ++tries) out = turnLeft(out);
      if ((passages & out) == 0) out = heading;
      turns.next[heading][passages] = Turn{int16_t(cellStep(out)), out};
    }
  return turns;
}

constexpr Turns TURNS = makeTurns();

}  // namespace

// A step forward enters a cell off the route, whose mark is clear, so the cell left joins the
// route; a step back enters the previous route cell, whose mark is set, so the cell left drops
// off. Each cell's last disc therefore shows its final mark.
// Flattened: the markers' drawing calls, tens of thousands a trace, are taken inline.
__attribute__((flatten)) void traceSolution(uint16_t startColumn, uint16_t startRow,
                                            uint16_t targetColumn, uint16_t targetRow) {
  Cell *const cells = &grid[0][0];
  int at = startColumn * COLUMN_CELLS + startRow;
  const int target = targetColumn * COLUMN_CELLS + targetRow;
  uint8_t heading = DIR_EAST;      // as if just come in through the entry opening
  uint8_t here = cells[at].flags;  // carried from step to step: one load of the grid a step
  while (at != target) {
    const Turn turn = TURNS.next[heading][here & 0x0F];
    heading = turn.heading;
    const int left = at;
    at += turn.step;
    const uint8_t entered = cells[at].flags;
    // On the route exactly when the cell entered is not: a step forward or a step back.
    here = uint8_t((here & ~CELL_ON_PATH) | (~entered & CELL_ON_PATH));
    cells[left].flags = here;
    drawMarker(uint16_t(left / COLUMN_CELLS), uint16_t(left % COLUMN_CELLS),
               (here & CELL_ON_PATH) != 0 ? ROUTE_COLOR : BACKGROUND_COLOR);
    here = entered;
  }
  drawMarker(targetColumn, targetRow, ROUTE_COLOR);
}
