// Thousands of maze rounds with random typing, every round checked in full: a perfect maze whose
// walls are on screen, a walk that follows the passages and the keys, a trace that shows the one
// path, the two reads after it, and memory that stays flat. Single behaviours are the maze
// tests' business; this is about nothing going wrong over a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "canvas.h"
#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"
#include "session.h"
#include "soak_support.h"
#include "trace.h"
#include "walk.h"
#include "walk_check.h"

namespace {

constexpr uint8_t CLOSE_REQUEST = 107;
constexpr uint8_t ARROW_CODES[4] = {72, 75, 77, 80};  // up, left, right, down; also H, K, M, P
constexpr uint8_t LOWER_CASE[4] = {'h', 'k', 'm', 'p'};
constexpr int MEMORY_ROUND = 1000;

TypedKeys typed;
WalkModel model;

bool moves(uint8_t code) {
  return code == 72 || code == 75 || code == 77 || code == 80;
}

// Typed keys go to the walk model as well; once the walk is over it leaves them queued.
void typeKey(uint8_t code) {
  typed.type(code);
  walkModelFeed(model, code);
}

void typePair(uint8_t second) {
  typeKey(0);
  typeKey(second);
}

// A key that never moves the marker nor ends the walk.
void typeHarmlessKey() {
  uint8_t code;
  switch (pick(3)) {
    case 0:
      do code = anySecondCode();
      while (moves(code));
      typePair(code);
      break;
    case 1:
      typeKey(LOWER_CASE[pick(4)]);
      break;
    default:
      typePair(CLOSE_REQUEST);
      break;
  }
}

// Arrows held down or typed ahead: as pairs, as capital letters, or mixed.
void typeFlood(int count) {
  const int direction = pick(5);  // 4: a different one each time
  const bool letters = pick(3) == 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t code = ARROW_CODES[direction < 4 ? direction : pick(4)];
    if (letters)
      typeKey(code);
    else
      typePair(code);
  }
}

void typeRandomWalkKey() {
  const int roll = pick(200);
  if (roll < 70)
    typePair(ARROW_CODES[pick(4)]);
  else if (roll < 90)
    typeKey(ARROW_CODES[pick(4)]);
  else if (roll < 100)
    typeKey(LOWER_CASE[pick(4)]);
  else if (roll < 125)
    typeKey(anyCharacter());
  else if (roll < 170)
    typePair(anySecondCode());
  else if (roll < 180)
    typePair(CLOSE_REQUEST);
  else if (roll < 192)
    typeFlood(10 + pick(200));
  else if (roll < 193)
    typeFlood(2000);
  else if (roll < 196)
    typeKey(CODE_ESC);
  else
    typeHarmlessKey();
}

uint8_t arrowFromTo(CellPos from, CellPos to) {
  if (to.column > from.column) return 77;
  if (to.column < from.column) return 75;
  return to.row < from.row ? 72 : 80;
}

// Keys for one walk, typed until the model says the walk is over: what the last round left
// queued, random typing, and then Esc or the way to the exit. A flood may run past the walk's end;
// its rest stays queued for the reads after the trace.
void typeWalkKeys(CellPos entry, CellPos exit) {
  walkModelStart(model, WalkCell{entry.column, entry.row}, WalkCell{exit.column, exit.row});
  for (size_t i = 0; i < typed.size(); ++i) walkModelFeed(model, typed.at(i));
  int budget = pick(4) == 0 ? 0 : pick(400);
  while (!model.ended && budget-- > 0) typeRandomWalkKey();
  if (model.ended) return;
  if (pick(2) == 0) {
    typeKey(CODE_ESC);
    return;
  }
  const std::vector<CellPos> way = shortestPath(CellPos{model.at.column, model.at.row}, exit);
  for (size_t i = 1; i < way.size(); ++i) {
    if (pick(8) == 0) typeHarmlessKey();
    const uint8_t arrow = arrowFromTo(way[i - 1], way[i]);
    if (pick(2) == 0)
      typePair(arrow);
    else
      typeKey(arrow);
  }
}

// The two reads after the trace: both taken by one pair, or a character and the 0 of a pair whose
// second code then waits for the next walk, or two characters. The reads take what a flood left
// queued first; Esc goes only into an empty queue, so that it is read at once and never second.
void typeRoundEndKeys() {
  const int patterns = typed.size() == 0 ? 5 : 3;
  switch (pick(patterns)) {
    case 0:
      typePair(anySecondCode());
      break;
    case 1:
      typeKey(anyCharacter());
      typePair(anySecondCode());
      break;
    case 2:
      typeKey(anyCharacter());
      typeKey(anyCharacter());
      break;
    case 3:
      typeKey(CODE_ESC);
      typeKey(anyCharacter());
      break;
    default:
      typeKey(CODE_ESC);
      typePair(anySecondCode());
      break;
  }
}

// Perfect maze, checked from the flags alone: every cell of the area in the maze with no stray
// bits (path marks only once traced), passages paired and inside, columns x rows - 1 of them, all
// cells reached by a flood fill, nothing outside the area.
testing::AssertionResult isPerfectMaze(bool traced = false) {
  long passageBits = 0;
  for (uint16_t c = 0; c < MAX_COLUMNS + 2; ++c) {
    for (uint16_t r = 0; r < MAX_ROWS + 2; ++r) {
      const Cell &cell = grid[c][r];
      const CellPos at{c, r};
      if (!insideArea(at)) {
        if (cell.flags != 0 || cell.frontierSlot != 0)
          return testing::AssertionFailure() << "cell (" << c << ", " << r << ") outside the area "
                                             << "is not zero";
        continue;
      }
      const uint8_t allowed = traced ? CELL_ON_PATH : 0;
      if ((cell.flags & 0xF0 & ~allowed) != CELL_IN_MAZE)
        return testing::AssertionFailure()
               << "cell (" << c << ", " << r << ") has flags " << int(cell.flags);
      for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
        if ((cell.flags & d) == 0) continue;
        ++passageBits;
        if (!passageBetween(at, d))
          return testing::AssertionFailure() << "passage " << int(d) << " of (" << c << ", " << r
                                             << ") is unpaired or leads out";
      }
    }
  }
  const long cells = long(columns) * rows;
  if (passageBits != 2 * (cells - 1))
    return testing::AssertionFailure() << passageBits / 2 << " passages in " << cells << " cells";
  if (frontierCount != 0) return testing::AssertionFailure() << "frontier left " << frontierCount;

  static bool reached[MAX_COLUMNS + 2][MAX_ROWS + 2];
  static CellPos stack[MAX_COLUMNS * MAX_ROWS];
  for (auto &column : reached)
    for (bool &r : column) r = false;
  long count = 0, top = 0;
  stack[top++] = CellPos{1, 1};
  reached[1][1] = true;
  while (top > 0) {
    const CellPos cell = stack[--top];
    ++count;
    for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH}) {
      const CellPos next = neighbour(cell, d);
      if (!passageBetween(cell, d) || reached[next.column][next.row]) continue;
      reached[next.column][next.row] = true;
      stack[top++] = next;
    }
  }
  if (count != cells)
    return testing::AssertionFailure() << "a flood fill reaches " << count << " of " << cells;
  return testing::AssertionSuccess();
}

// The picture a round must show, painted here from the grid and compared in one go; the maze
// tests' pixel-by-pixel comparison then names the first wrong pixel.
testing::AssertionResult screenAgrees(const ExpectedPicture &expected) {
  constexpr uint8_t RED = 4, WHITE = 15;
  static uint8_t want[600][800];
  std::memset(want, 0, sizeof want);
  const int s = cellSize, width = columns * s, height = rows * s;
  auto blank = [&](int x, int y) {
    if (x < 800 && y < 600) want[y][x] = 0;
  };
  for (int y = 0; y <= height && y < 600; y += s)
    std::memset(want[y], RED, size_t(std::min(width, 799) + 1));
  for (int x = 0; x <= width && x < 800; x += s)
    for (int y = 0; y <= height && y < 600; ++y) want[y][x] = RED;
  for (uint16_t c = 1; c <= columns; ++c) {
    for (uint16_t r = 1; r <= rows; ++r) {
      const int x0 = (c - 1) * s, y0 = (r - 1) * s;
      const bool east = (c < columns && (grid[c][r].flags & DIR_EAST) != 0) ||
                        (c == columns && r == expected.exitRow);
      const bool west = c == 1 && r == expected.entryRow;
      const bool south = r < rows && (grid[c][r].flags & DIR_SOUTH) != 0;
      for (int i = 1; i < s; ++i) {
        if (east) blank(x0 + s, y0 + i);
        if (west) blank(x0, y0 + i);
        if (south) blank(x0 + i, y0 + s);
      }
    }
  }
  const int radius = markerRadius(cellSize);
  static Canvas disc;
  canvasReset(disc);
  disc.color = disc.fillColor = WHITE;
  canvasFillEllipse(disc, 50, 50, radius, radius);
  for (const CellPos &cell : expected.discs) {
    const int cx = cell.column * s - s / 2, cy = cell.row * s - s / 2;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (disc.pixels[50 + dy][50 + dx] == WHITE && cx + dx < 800 && cy + dy < 600)
          want[cy + dy][cx + dx] = WHITE;
  }
  if (std::memcmp(want, memory::canvas().pixels, sizeof want) == 0)
    return testing::AssertionSuccess();
  testing::AssertionResult named = screenShows(expected);
  if (!named) return named;
  return testing::AssertionFailure() << "the screen differs from the painted picture";
}

// The trace's marks: set on the path from the entry up to the cell before the exit, nowhere else.
testing::AssertionResult marksFollow(const std::vector<CellPos> &path) {
  static bool onPath[MAX_COLUMNS + 2][MAX_ROWS + 2];
  for (auto &column : onPath)
    for (bool &p : column) p = false;
  for (size_t i = 0; i + 1 < path.size(); ++i) onPath[path[i].column][path[i].row] = true;
  for (uint16_t c = 1; c <= columns; ++c)
    for (uint16_t r = 1; r <= rows; ++r)
      if (((grid[c][r].flags & CELL_ON_PATH) != 0) != onPath[c][r])
        return testing::AssertionFailure() << "path mark of (" << c << ", " << r << ") is wrong";
  return testing::AssertionSuccess();
}

// One round in the session's order, stage by stage so that each can be checked; the maze comes
// from a seed of the soak's own in place of the tick count.
void playSoakRound(int round) {
  memory::setLogging(false);
  ClearDevice();
  if (round % 2 == 0)
    chooseRoundSize();
  else
    setRound(uint16_t(5 + (round / 2) % 91), uint16_t(1 + pick(50)));
  const uint32_t mazeSeed = uint32_t(keyRandom());
  SCOPED_TRACE(testing::Message() << "round " << round << ": cell size " << cellSize
                                  << ", walk limit " << walkLimit << ", maze seed " << mazeSeed
                                  << " (SOAK_SEED " << soakSeed() << ")");
  drawGrid();
  clearMaze();
  SeedRandom(mazeSeed);
  growMaze();
  ASSERT_TRUE(isPerfectMaze());
  ASSERT_TRUE(screenAgrees(ExpectedPicture{}));

  ExpectedPicture picture;
  picture.entryRow = uint16_t(Random(rows) + 1);
  picture.exitRow = uint16_t(Random(rows) + 1);
  const CellPos entry{1, picture.entryRow}, exit{columns, picture.exitRow};
  eraseWall(1, entry.row, DIR_WEST);
  eraseWall(columns, exit.row, DIR_EAST);

  typeWalkKeys(entry, exit);
  ASSERT_TRUE(model.ended) << "the soak typed no way out of the walk";
  memory::clearCalls();
  memory::setLogging(true);
  walkPlayer(entry.column, entry.row, exit.column, exit.row);
  memory::setLogging(false);
  ASSERT_EQ(checkWalkLog(memory::calls(), model, typed.front()), "");
  typed.consume(model.codesTaken);
  ASSERT_EQ(memory::keysLeft(), typed.size());
  ASSERT_TRUE(screenAgrees(picture)) << "after the walk";

  traceSolution(entry.column, entry.row, exit.column, exit.row);
  picture.discs = shortestPath(entry, exit);
  ASSERT_TRUE(screenAgrees(picture)) << "after the trace";
  ASSERT_TRUE(marksFollow(picture.discs));

  typeRoundEndKeys();
  const uint8_t first = typed.at(0), second = typed.at(1);
  ASSERT_NE(second, CODE_ESC);
  lastKey = ReadKey();
  ASSERT_EQ(lastKey, first);
  lastKey = ReadKey();
  ASSERT_EQ(lastKey, second);
  typed.consume(2);
  ASSERT_EQ(memory::keysLeft(), typed.size());
}

TEST(SinuaroSoak, EveryRoundKeepsItsInvariants) {
  const int rounds = soakRounds(1200, 10000);
  // The typing below leans on the key conventions: second codes are never 0 or Esc.
  for (uint8_t second : keyCatalogue().secondCodes) ASSERT_TRUE(second != 0 && second != CODE_ESC);
  ASSERT_GE(keyCatalogue().secondCodes.size(), 40u);
  memory::reset();
  typed = TypedKeys{};
  keyRandom.seed(soakSeed());
  SeedRandom(soakSeed());
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "SINUARO");
  SetLineStyle(0, 0, 1);
  // The first read of /proc/self/status sets up buffers of its own; they are not the rounds'.
  MemoryUse atCheckpoint = memoryUse();
  for (int round = 0; round < rounds; ++round) {
    ASSERT_NO_FATAL_FAILURE(playSoakRound(round));
    if (round + 1 == MEMORY_ROUND) atCheckpoint = memoryUse();
    reportProgress("sinuaro", round, round + 1, rounds);
  }
  const MemoryUse atEnd = memoryUse();
  std::printf("sinuaro: %d rounds; peak resident %ld kB after round %d, %ld kB at the end\n",
              rounds, atCheckpoint.peakKb, MEMORY_ROUND, atEnd.peakKb);
  if (rounds > MEMORY_ROUND) {
    EXPECT_LE(atEnd.peakKb, atCheckpoint.peakKb + memorySlackKb());
    EXPECT_LE(atEnd.residentKb, atCheckpoint.residentKb + memorySlackKb());
  }
}

// The real program body over many rounds, its generations seeded from the clock. The walk keys
// never move the marker, so every read is known in advance without knowing the mazes: the
// program must stop exactly at the last round's second Esc with every key read.
TEST(SinuaroSoak, TheProgramBodyPlaysEveryScriptedRound) {
  const int rounds = soakRounds(1200, 10000) / 40;
  memory::reset();
  memory::setLogging(false);
  keyRandom.seed(soakSeed());
  typed = TypedKeys{};
  model.ended = true;  // the walks' reads are worked out below, not by the model
  for (int round = 1; round <= rounds; ++round) {
    for (int i = pick(30); i > 0; --i) typeHarmlessKey();
    typeKey(CODE_ESC);
    if (round == rounds) {
      typeKey(anyCharacter());
      typeKey(CODE_ESC);
    } else {
      // Only keys that end as whole pairs or harmless lone codes, so the next walk still ends on
      // its own Esc.
      uint8_t second;
      do second = anySecondCode();
      while (moves(second));
      switch (pick(3)) {
        case 0:
          typePair(second);
          break;
        case 1:
          typeKey(anyCharacter());
          typePair(second);
          break;
        default:
          typeKey(CODE_ESC);
          typeKey(LOWER_CASE[pick(4)]);
          break;
      }
    }
  }
  EXPECT_EQ(runSinuaro(), 0);
  EXPECT_FALSE(memory::windowOpen());
  EXPECT_EQ(memory::keysLeft(), 0u);
  EXPECT_TRUE(isPerfectMaze(true)) << "the last round's maze";
}

}  // namespace
