// Frontier growth with bounded random walks: a perfect maze over the round's area, carved into
// the drawn wall grid one passage at a time. It never searches the frontier or the grid, and it
// allocates nothing; a frontier overflow is the one way out of a generation besides finishing.
#include "generator.h"

#include <cstdlib>
#include <cstring>

#include "drawing.h"
#include "graph.h"
#include "grid.h"

FrontierEntry frontier[FRONTIER_CAPACITY + 1];
uint16_t frontierCount;
uint8_t openMask;

void generateMaze() {
  drawGrid();
  clearMaze();
  Randomize();
  growMaze();
}

void clearMaze() {
  std::memset(grid, 0, sizeof grid);  // every cell {0, 0}, the ring around the grid included
  frontierCount = 0;
  openMask = 0;
}

// Flattened: the random draws, the frontier's bookkeeping and the wall erasures, some hundred
// thousand calls a maze, are taken inline.
__attribute__((flatten)) void growMaze() {
  const uint16_t startColumn = uint16_t(Random(columns) + 1);
  const uint16_t startRow = uint16_t(Random(rows) + 1);
  addToFrontier(startColumn, startRow, DIR_EAST);
  addToMaze(startColumn, startRow);
  while (frontierCount > 0) {
    const FrontierEntry picked = frontier[Random(frontierCount) + 1];
    growFrom(picked.column, picked.row);
  }
}

void addToFrontier(uint16_t column, uint16_t row, uint8_t direction) {
  Cell &cell = grid[column][row];
  switch (cell.flags & CELL_STATE_MASK) {
    case CELL_FREE:
      cell.flags |= CELL_FRONTIER;
      ++frontierCount;
      if (frontierCount > FRONTIER_CAPACITY) {
        CloseGraph();
        std::exit(1);
      }
      frontier[frontierCount] = FrontierEntry{uint8_t(column), uint8_t(row)};
      cell.frontierSlot = frontierCount;
      openMask |= direction;
      break;
    case CELL_FRONTIER:
      openMask |= direction;
      break;
    default:
      break;
  }
}

// Removal moves the last entry into the gap, so that it takes constant time; the leaving cell's
// own frontierSlot goes stale, and nothing reads it again.
void addToMaze(uint16_t column, uint16_t row) {
  const uint16_t slot = grid[column][row].frontierSlot;
  const FrontierEntry last = frontier[frontierCount];
  grid[last.column][last.row].frontierSlot = slot;
  frontier[slot] = last;
  --frontierCount;

  openMask = 0;
  grid[column][row].flags |= CELL_IN_MAZE;
  for (uint8_t direction = DIR_EAST; direction <= DIR_SOUTH; direction = uint8_t(direction * 2)) {
    uint16_t c = column, r = row;
    if (stepCell(c, r, direction)) addToFrontier(c, r, direction);
  }
}

uint8_t randomDirection() {
  static constexpr uint8_t DIRECTIONS[4] = {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH};
  return DIRECTIONS[Random(4)];
}

// Drawing directions until one hits a maze neighbour picks among those neighbours uniformly;
// every frontier cell has at least one, so the loop ends.
void connectToMaze(uint16_t column, uint16_t row) {
  uint8_t direction;
  for (;;) {
    direction = randomDirection();
    uint16_t c = column, r = row;
    if (stepCell(c, r, direction) && (grid[c][r].flags & CELL_STATE_MASK) == CELL_IN_MAZE) break;
  }
  carvePassage(column, row, direction);
}

void carvePassage(uint16_t column, uint16_t row, uint8_t direction) {
  eraseWall(column, row, direction);
  grid[column][row].flags |= direction;
  uint16_t c = column, r = row;
  if (stepCell(c, r, direction)) grid[c][r].flags |= oppositeDirection(direction);
}

// One growth walk: the frontier cell joins the maze, then the walk carves on into cells not yet
// in the maze until it has added walkLimit cells or has nowhere left to go.
void growFrom(uint16_t column, uint16_t row) {
  uint16_t countdown = walkLimit;
  connectToMaze(column, row);
  addToMaze(column, row);
  --countdown;
  while (countdown > 0 && frontierCount > 0 && openMask != 0) {
    uint8_t direction;
    do {
      direction = randomDirection();
    } while ((openMask & direction) == 0);
    carvePassage(column, row, direction);
    stepCell(column, row, direction);
    addToMaze(column, row);
    --countdown;
  }
}
