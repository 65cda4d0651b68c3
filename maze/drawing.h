// Turns cells into pixels: the wall lattice, single wall segments and the marker disc.
#pragma once

#include <cstdint>

// What erasing draws in: the drawing area's background, black.
constexpr uint16_t BACKGROUND_COLOR = 0;

void drawGrid();
void eraseWall(uint16_t column, uint16_t row, uint8_t direction);
void drawMarker(uint16_t column, uint16_t row, uint16_t color);
