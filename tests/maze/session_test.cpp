// The program body with scripted keys and the call log: the order of a round, the two key reads
// after the trace, and a fresh picture for every round.
#include "session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"

namespace {

class SessionTest : public testing::Test {
 protected:
  void SetUp() override {
    memory::reset();
    SeedRandom(2024);  // fixes the first round's size; each generation reseeds from the clock
    memory::clearCalls();
  }

  // Runs the program body; true when it returned (with its result in exitCode), false when it
  // stopped waiting for a key the script did not hold.
  static bool run(const std::vector<uint8_t> &keys, int &exitCode) {
    memory::pushKeys(keys.data(), keys.size());
    try {
      exitCode = runSinuaro();
      return true;
    } catch (const memory::KeyScriptExhausted &) {
      return false;
    }
  }

  static size_t count(const std::string &name) {
    size_t n = 0;
    for (const memory::Call &call : memory::calls()) n += call.name == name;
    return n;
  }
};

// The order of one round given up in the walk and ended with Esc Esc, call by call where the
// order is the point: opening, clearing, sizing, the wall grid, the seeding and the start cell,
// the carving, the two gate rows and the gates, the walk, the trace, two key reads, closing.
TEST_F(SessionTest, OneRoundInOrder) {
  int exitCode = -1;
  ASSERT_TRUE(run({CODE_ESC, CODE_ESC, CODE_ESC}, exitCode));
  EXPECT_EQ(exitCode, 0);
  const std::vector<memory::Call> &log = memory::calls();
  size_t i = 0;
  auto next = [&](const char *name) -> const memory::Call & {
    EXPECT_LT(i, log.size());
    const memory::Call &call = log[i < log.size() ? i : log.size() - 1];
    EXPECT_EQ(call.name, name) << "call " << i;
    ++i;
    return call;
  };
  const memory::Call &init = next("InitGraph");
  EXPECT_EQ(init.arguments, (std::vector<long>{3, 6}));
  EXPECT_EQ(init.text, "SINUARO");
  EXPECT_EQ(next("SetLineStyle").arguments, (std::vector<long>{0, 0, 1}));
  next("ClearDevice");
  while (i < log.size() && log[i].name == "Random" && log[i].arguments[0] == 96) ++i;
  EXPECT_EQ(next("Random").arguments[0], 50);
  next("GetMaxX");
  next("GetMaxY");
  const long s = cellSize, h = halfCell;
  EXPECT_EQ(next("SetColor").arguments[0], 4);
  for (long k = 0; k < columns + rows + 2; ++k) next("Line");
  next("Randomize");
  EXPECT_EQ(next("Random").arguments[0], columns);
  EXPECT_EQ(next("Random").arguments[0], rows);
  // The carving: only draws of the random source and erased walls.
  size_t carved = 0;
  while (i < log.size() && log[i].name != "SetFillStyle") {
    if (log[i].name == "Line") ++carved;
    EXPECT_TRUE(log[i].name == "Random" || log[i].name == "SetColor" || log[i].name == "Line")
        << log[i].name;
    ++i;
  }
  ASSERT_GE(i, 6u);
  EXPECT_EQ(carved, size_t(columns) * rows - 1 + 2);  // the passages and the two gates
  // Just before the walk: the entry row, the exit row, then the two gates.
  i -= 6;
  EXPECT_EQ(next("Random").arguments[0], rows);
  EXPECT_EQ(next("Random").arguments[0], rows);
  EXPECT_EQ(next("SetColor").arguments[0], 0);
  const std::vector<long> entry = next("Line").arguments;
  EXPECT_EQ(next("SetColor").arguments[0], 0);
  const std::vector<long> exit = next("Line").arguments;
  ASSERT_EQ(entry.size(), 4u);
  ASSERT_EQ(exit.size(), 4u);
  const long entryRow = (entry[1] - 1) / s + 1, exitRow = (exit[1] - 1) / s + 1;
  EXPECT_EQ(entry, (std::vector<long>{0, (entryRow - 1) * s + 1, 0, entryRow * s - 1}));
  EXPECT_EQ(exit,
            (std::vector<long>{columns * s, (exitRow - 1) * s + 1, columns * s, exitRow * s - 1}));
  // The walk: the marker on the entry cell, Esc, the marker painted away.
  EXPECT_EQ(next("SetFillStyle").arguments, (std::vector<long>{1, 15}));
  next("SetColor");
  EXPECT_EQ(next("FillEllipse").arguments[1], entryRow * s - h);
  EXPECT_EQ(next("ReadKey").arguments[0], CODE_ESC);
  EXPECT_EQ(next("SetFillStyle").arguments, (std::vector<long>{1, 0}));
  next("SetColor");
  next("FillEllipse");
  // The trace: discs only, the last one white on the exit cell.
  std::vector<long> lastDisc;
  long lastFill = -1;
  while (i < log.size() && log[i].name != "ReadKey") {
    if (log[i].name == "FillEllipse") lastDisc = log[i].arguments;
    if (log[i].name == "SetFillStyle") lastFill = log[i].arguments[1];
    EXPECT_TRUE(log[i].name == "SetFillStyle" || log[i].name == "SetColor" ||
                log[i].name == "FillEllipse")
        << log[i].name;
    ++i;
  }
  EXPECT_EQ(lastFill, 15);
  ASSERT_EQ(lastDisc.size(), 4u);
  EXPECT_EQ(lastDisc[0], columns * s - h);
  EXPECT_EQ(lastDisc[1], exitRow * s - h);
  next("ReadKey");
  next("ReadKey");
  next("CloseGraph");
  EXPECT_EQ(i, log.size());
  EXPECT_FALSE(memory::windowOpen());
}

struct EndCase {
  const char *what;
  std::vector<uint8_t> keys;
  bool ends;
  size_t rounds;
};

// After the trace only the second of two key reads decides; an Esc in the walk only ends the
// walk.
TEST_F(SessionTest, TheTwoKeyReadsAfterTheTrace) {
  const EndCase cases[] = {
      {"Esc Esc", {CODE_ESC, CODE_ESC, CODE_ESC}, true, 1},
      {"Space then Esc", {CODE_ESC, ' ', CODE_ESC}, true, 1},
      {"Esc then Space", {CODE_ESC, CODE_ESC, ' '}, false, 2},
      {"an arrow alone", {CODE_ESC, 0, 72}, false, 2},
      {"the close box", {CODE_ESC, 0, 107}, false, 2},
      {"the close box, then Esc Esc next round",
       {CODE_ESC, 0, 107, CODE_ESC, CODE_ESC, CODE_ESC},
       true,
       2},
      {"the close box in the walk, then Esc Esc", {0, 107, CODE_ESC, CODE_ESC, CODE_ESC}, true, 1},
      {"Esc Space, Esc x Esc", {CODE_ESC, CODE_ESC, ' ', CODE_ESC, 'x', CODE_ESC}, true, 2},
  };
  for (const EndCase &c : cases) {
    SetUp();
    memory::setLogging(true);
    int exitCode = -1;
    const bool ended = run(c.keys, exitCode);
    EXPECT_EQ(ended, c.ends) << c.what;
    if (ended) {
      EXPECT_EQ(exitCode, 0) << c.what;
    }
    EXPECT_EQ(memory::windowOpen(), !c.ends) << c.what;
    EXPECT_EQ(count("ClearDevice"), c.rounds) << c.what;
    EXPECT_EQ(memory::keysLeft(), 0u) << c.what;
    EXPECT_EQ(count("ReadKey"), c.keys.size()) << c.what;
  }
}

// Space, then an arrow: the arrow's 0 starts the next round and its second code becomes the
// first key of that round's walk, which moves the marker if the entry cell opens east.
TEST_F(SessionTest, AnArrowsSecondCodeCarriesIntoTheNextWalk) {
  int exitCode = -1;
  ASSERT_FALSE(run({CODE_ESC, ' ', 0, 77}, exitCode));
  EXPECT_EQ(count("ClearDevice"), 2u);
  const std::vector<memory::Call> &log = memory::calls();
  ASSERT_EQ(log.back().name, "FillEllipse");  // the marker, waiting for the next key
  const long s = cellSize, h = halfCell;
  const long entryRow = (log.back().arguments[1] + h) / s;
  const bool opensEast = (grid[1][entryRow].flags & DIR_EAST) != 0;
  EXPECT_EQ(log.back().arguments[0], (opensEast ? 2 : 1) * s - h);
}

// The second round's picture holds its own maze, gates and marker and nothing of the first
// round's walls or trace.
TEST_F(SessionTest, EachRoundStartsFromABlackArea) {
  int exitCode = -1;
  ASSERT_FALSE(run({CODE_ESC, CODE_ESC, ' '}, exitCode));
  ASSERT_EQ(count("ClearDevice"), 2u);
  const std::vector<memory::Call> &log = memory::calls();
  const long s = cellSize, h = halfCell;
  ASSERT_EQ(log.back().name, "FillEllipse");
  ExpectedPicture expected;
  expected.entryRow = uint16_t((log.back().arguments[1] + h) / s);
  expected.discs.push_back({1, expected.entryRow});
  // The exit gate is the last line drawn before the walk.
  for (size_t k = log.size(); k-- > 0;) {
    if (log[k].name != "Line") continue;
    expected.exitRow = uint16_t((log[k].arguments[1] - 1) / s + 1);
    break;
  }
  EXPECT_TRUE(screenShows(expected));
}

}  // namespace
