// The maze game's cell grid, the direction codes and the values that size a round. Every maze
// stage works on this one program-wide grid; nothing is allocated.
#pragma once

#include <cstdint>

constexpr uint8_t DIR_EAST = 1;
constexpr uint8_t DIR_NORTH = 2;
constexpr uint8_t DIR_WEST = 4;
constexpr uint8_t DIR_SOUTH = 8;

constexpr uint8_t CELL_STATE_MASK = 0x30;
constexpr uint8_t CELL_FREE = 0x00;
constexpr uint8_t CELL_FRONTIER = 0x10;
constexpr uint8_t CELL_IN_MAZE = 0x30;
constexpr uint8_t CELL_ON_PATH = 0x80;

constexpr uint16_t MAX_COLUMNS = 200;
constexpr uint16_t MAX_ROWS = 109;

struct Cell {
  uint16_t frontierSlot;
  uint8_t flags;
};

// Indexed grid[column][row], both 1-based. Column 0, row 0 and the column and row past the
// capacity are a ring of cells that stays zero, so a position stepped out of the grid still
// names a cell in the array.
extern Cell grid[MAX_COLUMNS + 2][MAX_ROWS + 2];

extern uint16_t cellSize;
extern uint16_t halfCell;
extern uint16_t columns;
extern uint16_t rows;
extern uint16_t walkLimit;

// East and west, north and south.
inline uint8_t oppositeDirection(uint8_t direction) {
  uint8_t opposite = uint8_t(direction * 4);
  if (opposite > 8) opposite = uint8_t(opposite / 16);
  return opposite;
}

// Moves the pair one cell in direction and tells whether it is still inside the round's area;
// when not, the pair keeps the stepped-out value. Defined here so that the generator's and the
// trace's inner loops need no call for it.
inline bool stepCell(uint16_t &column, uint16_t &row, uint8_t direction) {
  switch (direction) {
    case DIR_EAST:
      column = uint16_t(column + 1);
      return column <= columns;
    case DIR_NORTH:
      row = uint16_t(row - 1);
      return row >= 1;
    case DIR_WEST:
      column = uint16_t(column - 1);
      return column >= 1;
    default:  // DIR_SOUTH
      row = uint16_t(row + 1);
      return row <= rows;
  }
}

// Draws the round's cell size and walk limit and derives the grid size from the drawing area.
void chooseRoundSize();
