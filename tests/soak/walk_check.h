// The player's walk seen from outside, for the soak test and the walk fuzzer: what a walk must do
// with a stream of key codes, worked out from the passage bits alone, and where the marker really
// was, read back from the memory backend's call log. Calls no maze code; needs no test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory.h"

struct WalkCell {
  uint16_t column;
  uint16_t row;
  bool operator==(const WalkCell &other) const {
    return column == other.column && row == other.row;
  }
  bool operator!=(const WalkCell &other) const { return !(*this == other); }
};

// True when both cells carry the passage bits toward each other and the neighbour lies inside
// the round's area.
bool passageOpen(WalkCell from, uint8_t direction);
WalkCell cellToward(WalkCell from, uint8_t direction);

// A walk fed one code at a time, as a player reads the maze: 0 waits for the second code, the
// codes 72, 75, 77, 80 move through open passages, Esc ends it, entering the target ends it.
struct WalkModel {
  WalkCell at;
  WalkCell target;
  bool ended;
  bool arrived;
  bool holdsZero;               // the 0 of a pair was taken, its second code comes next
  size_t codesTaken;            // codes the walk has read; later codes stay queued
  std::vector<WalkCell> shown;  // the marker's cell while it waits for each key, in order
};

void walkModelStart(WalkModel &model, WalkCell start, WalkCell target);
// Returns false once the walk is over and the code is left for whoever reads next.
bool walkModelFeed(WalkModel &model, uint8_t code);

// Checks the walk's calls in the log against the model: the marker shown and removed at the same
// cell around every key read, its cells in the order the model gives, every move one step through
// an open passage, the codes read those the model took, nothing drawn after the last removal.
// Empty when all holds, otherwise what went wrong.
std::string checkWalkLog(const std::vector<memory::Call> &log, const WalkModel &model,
                         const uint8_t *stream);
