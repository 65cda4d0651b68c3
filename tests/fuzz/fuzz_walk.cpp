// libFuzzer target: arbitrary key codes fed to the player's walk on a maze built from the input.
// For every input the walk must take exactly the codes that the keys and the passages say, move
// only through passages, and leave the grid and the screen as it found them; any other outcome,
// a crash or a sanitizer report is a finding. The maze is only the stage, generated from a seed as
// in every round; coverage follows the walk, not the generator.
//
// Input: cell size, walk limit, four bytes of seed, entry row, exit row, then the key codes. An
// Esc is added after them so that every walk ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "memory.h"
#include "walk.h"
#include "walk_check.h"

namespace {

constexpr size_t HEADER_SIZE = 8;
constexpr size_t MAX_KEYS = 4096;

[[noreturn]] void fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "fuzz_walk: %s %s (cell size %u, %u x %u)\n", what, detail.c_str(),
               unsigned(cellSize), unsigned(columns), unsigned(rows));
  std::abort();
}

// The round values for a cell size as the drawing area gives them.
void sizeRound(uint8_t sizeByte, uint8_t limitByte) {
  cellSize = uint16_t(5 + sizeByte % 91);
  halfCell = uint16_t(cellSize / 2);
  walkLimit = uint16_t(1 + limitByte % 50);
  columns = uint16_t(798 / cellSize);
  rows = uint16_t(598 / cellSize);
  if (columns > MAX_COLUMNS || rows > MAX_ROWS) {
    columns = MAX_COLUMNS;
    rows = MAX_ROWS;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < HEADER_SIZE || size - HEADER_SIZE > MAX_KEYS) return -1;
  static uint8_t keys[MAX_KEYS + 1];
  static uint8_t before[CANVAS_HEIGHT][CANVAS_WIDTH];
  static WalkModel model;
  static Cell gridBefore[MAX_COLUMNS + 2][MAX_ROWS + 2];

  // Mutations mostly change the keys: the maze of the last input is kept while its header stays,
  // which the checks below allow, since the walk must leave the grid and the picture as it found
  // them.
  static uint8_t lastHeader[HEADER_SIZE];
  static bool haveMaze = false;
  memory::setLogging(false);
  if (haveMaze && std::memcmp(lastHeader, data, HEADER_SIZE) == 0) {
    while (memory::keysLeft() > 0) ReadKey();
    memory::clearCalls();
  } else {
    memory::reset();
    memory::setLogging(false);
    sizeRound(data[0], data[1]);
    uint32_t seed;
    std::memcpy(&seed, data + 2, sizeof seed);
    ClearDevice();
    drawGrid();
    clearMaze();
    SeedRandom(seed);
    growMaze();
    eraseWall(1, uint16_t(1 + data[6] % rows), DIR_WEST);
    eraseWall(columns, uint16_t(1 + data[7] % rows), DIR_EAST);
    std::memcpy(lastHeader, data, HEADER_SIZE);
    haveMaze = true;
  }
  const WalkCell entry{1, uint16_t(1 + data[6] % rows)};
  const WalkCell exit{columns, uint16_t(1 + data[7] % rows)};

  const size_t keyCount = size - HEADER_SIZE + 1;
  std::memcpy(keys, data + HEADER_SIZE, keyCount - 1);
  keys[keyCount - 1] = CODE_ESC;
  walkModelStart(model, entry, exit);
  for (size_t i = 0; i < keyCount; ++i) walkModelFeed(model, keys[i]);
  if (!model.ended) fail("the model", "did not end at the added Esc");

  std::memcpy(before, memory::canvas().pixels, sizeof before);
  std::memcpy(gridBefore, grid, sizeof grid);
  memory::pushKeys(keys, keyCount);
  memory::setLogging(true);
  try {
    walkPlayer(entry.column, entry.row, exit.column, exit.row);
  } catch (const memory::KeyScriptExhausted &) {
    fail("the walk", "read past the added Esc");
  }
  memory::setLogging(false);

  const std::string fault = checkWalkLog(memory::calls(), model, keys);
  if (!fault.empty()) fail("walk log:", fault);
  if (memory::keysLeft() != keyCount - model.codesTaken)
    fail("the walk", "left " + std::to_string(memory::keysLeft()) + " codes, expected " +
                         std::to_string(keyCount - model.codesTaken));
  if (std::memcmp(before, memory::canvas().pixels, sizeof before) != 0)
    fail("the walk", "changed the picture");
  if (std::memcmp(gridBefore, grid, sizeof grid) != 0) fail("the walk", "changed the grid");
  return 0;
}
