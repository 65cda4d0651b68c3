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

void generateMaze();
void addToFrontier(uint16_t column, uint16_t row, uint8_t direction);
void addToMaze(uint16_t column, uint16_t row);
uint8_t randomDirection();
void connectToMaze(uint16_t column, uint16_t row);
void carvePassage(uint16_t column, uint16_t row, uint8_t direction);
void growFrom(uint16_t column, uint16_t row);
