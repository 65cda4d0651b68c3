// Frontier growth with bounded random walks: carves a perfect maze into the drawn grid.
#pragma once

#include <cstdint>

constexpr uint16_t FRONTIER_CAPACITY = 5000;

struct FrontierEntry {
  uint8_t column;
  uint8_t row;
};

// 1-based; entry 0 is unused.
extern FrontierEntry frontier[FRONTIER_CAPACITY + 1];
extern uint16_t frontierCount;
extern uint8_t openMask;

// Called by the session once per round, after chooseRoundSize, with the window open: draws the
// wall grid, seeds the random source from the tick count and carves the whole maze. Ends the
// process with exit code 1, window closed, when the frontier overflows.
void generateMaze();

// The two halves of a generation around its seeding, so that tests and benchmarks can carve a
// maze from a seed of their choice: clearMaze empties the whole grid and the frontier; growMaze
// carves the maze into them from a random start cell.
void clearMaze();
void growMaze();

void addToFrontier(uint16_t column, uint16_t row, uint8_t direction);
void addToMaze(uint16_t column, uint16_t row);
uint8_t randomDirection();
void connectToMaze(uint16_t column, uint16_t row);
void carvePassage(uint16_t column, uint16_t row, uint8_t direction);
void growFrom(uint16_t column, uint16_t row);
