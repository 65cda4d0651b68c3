// What the maze tests share: round values set by hand, the expected picture of a maze worked out
// pixel by pixel from the grid, and graph searches over the passage bits that stand apart from
// the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grid.h"

struct CellPos {
  uint16_t column;
  uint16_t row;
  bool operator==(const CellPos &other) const { return column == other.column && row == other.row; }
};

// Sets the round values for cell size s the way the drawing area dictates them, from the closed
// form (799 - 1) div s by (599 - 1) div s with the capacity clamp.
void setRound(uint16_t s, uint16_t limit = 1);

// Clears the drawing area and carves a maze from a chosen seed into a freshly drawn grid.
void buildMaze(uint32_t seed);

// The neighbour of a cell in a direction, computed here rather than by stepCell.
CellPos neighbour(CellPos cell, uint8_t direction);
bool insideArea(CellPos cell);

// True when both cells carry the passage bits toward each other.
bool passageBetween(CellPos from, uint8_t direction);

// Breadth-first search over passages; the cells from start to target, both included.
std::vector<CellPos> shortestPath(CellPos start, CellPos target);

// Disc radius for a cell size, from real division and rounding.
int markerRadius(uint16_t s);

// What the screen should show: the round's walls with every passage open, the entry and exit
// openings (row 0 for none) and white discs on the given cells; black everywhere else.
struct ExpectedPicture {
  uint16_t entryRow = 0;
  uint16_t exitRow = 0;
  std::vector<CellPos> discs;
};
testing::AssertionResult screenShows(const ExpectedPicture &expected);

// The cell whose marker disc is on screen, or (0, 0) when there is none; fails when there are
// several.
CellPos discOnScreen();
