// The player's walk from the entry to the exit with the arrow keys.
#pragma once

#include <cstdint>

void walkPlayer(uint16_t startColumn, uint16_t startRow, uint16_t targetColumn, uint16_t targetRow);
