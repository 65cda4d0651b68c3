// The solution trace: a right-hand wall follower that keeps its route in CELL_ON_PATH.
#pragma once

#include <cstdint>

void traceSolution(uint16_t startColumn, uint16_t startRow, uint16_t targetColumn,
                   uint16_t targetRow);
