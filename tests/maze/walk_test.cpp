// The player's walk with scripted keys: which codes move the marker, that it moves only through
// passages, and how the walk ends. The marker's cell is read off the screen.
#include "walk.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "maze_support.h"
#include "memory.h"
#include "session.h"

namespace {

// An 8 x 6 grid with one open row (3) and one open column (3) crossing at (3, 3), and the entry
// and exit openings at both ends of row 3.
class CrossWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    memory::reset();
    setRound(95);
    ClearDevice();
    drawGrid();
    clearMaze();
    for (uint16_t c = 1; c < columns; ++c) open(c, 3, DIR_EAST);
    for (uint16_t r = 1; r < rows; ++r) open(3, r, DIR_SOUTH);
    eraseWall(1, 3, DIR_WEST);
    eraseWall(columns, 3, DIR_EAST);
  }

  static void open(uint16_t column, uint16_t row, uint8_t direction) {
    const CellPos other = neighbour({column, row}, direction);
    grid[column][row].flags |= direction;
    grid[other.column][other.row].flags |= direction == DIR_EAST    ? DIR_WEST
                                           : direction == DIR_SOUTH ? DIR_NORTH
                                                                    : 0;
    eraseWall(column, row, direction);
  }

  // Runs the walk until the script runs dry; true when it did, so the marker is on screen.
  static bool walkUntilKeysRunOut(CellPos start, CellPos target) {
    try {
      walkPlayer(start.column, start.row, target.column, target.row);
    } catch (const memory::KeyScriptExhausted &) {
      return true;
    }
    return false;
  }

  static ExpectedPicture picture(std::vector<CellPos> discs) {
    ExpectedPicture p;
    p.entryRow = 3;
    p.exitRow = 3;
    p.discs = std::move(discs);
    return p;
  }
};

struct KeyCase {
  const char *what;
  CellPos start;
  std::vector<uint8_t> keys;
  CellPos expected;
};

TEST_F(CrossWalkTest, KeysMoveTheMarkerOnlyThroughPassages) {
  const CellPos centre{3, 3};
  const KeyCase cases[] = {
      {"no key yet: marker on the start", centre, {}, centre},
      {"up arrow", centre, {0, 72}, {3, 2}},
      {"left arrow", centre, {0, 75}, {2, 3}},
      {"right arrow", centre, {0, 77}, {4, 3}},
      {"down arrow", centre, {0, 80}, {3, 4}},
      {"H, or a lone second code", centre, {'H'}, {3, 2}},
      {"K", centre, {'K'}, {2, 3}},
      {"M", centre, {'M'}, {4, 3}},
      {"P", centre, {'P'}, {3, 4}},
      {"lower-case h k m p", centre, {'h', 'k', 'm', 'p'}, centre},
      {"Ctrl arrows", centre, {0, 141, 0, 115, 0, 116, 0, 145}, centre},
      {"Alt arrows", centre, {0, 152, 0, 155, 0, 157, 0, 160}, centre},
      {"Home PgUp End PgDn Ins Del F1",
       centre,
       {0, 71, 0, 73, 0, 79, 0, 81, 0, 82, 0, 83, 0, 59},
       centre},
      {"close box, Space, Enter", centre, {0, 107, ' ', 13}, centre},
      {"two steps right", centre, {0, 77, 0, 77}, {5, 3}},
      {"right, then down into a wall", centre, {0, 77, 0, 80}, {4, 3}},
      {"up into a wall", {2, 3}, {0, 72}, {2, 3}},
      {"left through the entry opening", {1, 3}, {0, 75}, {1, 3}},
      {"down the column to the bottom edge", centre, {'P', 'P', 'P', 'P'}, {3, 6}},
  };
  for (const KeyCase &c : cases) {
    SetUp();
    memory::pushKeys(c.keys.data(), c.keys.size());
    ASSERT_TRUE(walkUntilKeysRunOut(c.start, {8, 6})) << c.what;
    const CellPos at = discOnScreen();
    EXPECT_EQ(at.column, c.expected.column) << c.what;
    EXPECT_EQ(at.row, c.expected.row) << c.what;
    EXPECT_TRUE(screenShows(picture({c.expected}))) << c.what;
    // The marker is shown once before the first key and once after each key; the 0 before a
    // second code is no key of its own.
    size_t shown = 0, keys = 0;
    uint16_t fill = 0;
    for (const memory::Call &call : memory::calls()) {
      if (call.name == "SetFillStyle") fill = uint16_t(call.arguments[1]);
      if (call.name == "FillEllipse" && fill == 15) ++shown;
    }
    for (uint8_t code : c.keys) keys += code != 0;
    EXPECT_EQ(shown, keys + 1) << c.what;
  }
}

TEST_F(CrossWalkTest, EscEndsTheWalkWithNoDiscLeft) {
  memory::pushKeys({0, 77, CODE_ESC, 0, 77});
  ASSERT_FALSE(walkUntilKeysRunOut({3, 3}, {8, 6}));
  EXPECT_EQ(lastKey, CODE_ESC);
  EXPECT_EQ(memory::keysLeft(), 2u);
  EXPECT_TRUE(screenShows(picture({})));
}

TEST_F(CrossWalkTest, EnteringTheExitEndsTheWalkWithNoDiscLeft) {
  memory::pushKeys({0, 77, ' '});
  ASSERT_FALSE(walkUntilKeysRunOut({7, 3}, {8, 3}));
  EXPECT_EQ(memory::keysLeft(), 1u);
  EXPECT_TRUE(screenShows(picture({})));
}

// An Esc that ended the previous stage must not end this walk before it starts.
TEST_F(CrossWalkTest, StartsAfreshWhateverKeyCameBefore) {
  lastKey = CODE_ESC;
  EXPECT_TRUE(walkUntilKeysRunOut({3, 3}, {8, 6}));
  EXPECT_EQ(discOnScreen(), (CellPos{3, 3}));
}

// Random key scripts on generated mazes, against a model of the walk that looks only at the
// passages: where the marker ends up, and whether the walk ended at the exit.
TEST(WalkOnMazes, FollowsPassagesUntilTheExit) {
  const std::vector<std::vector<uint8_t>> keys = {
      {0, 72}, {0, 75},  {0, 77}, {0, 80}, {'H'},   {'K'},  {'M'}, {'P'},
      {'m'},   {0, 116}, {' '},   {0, 77}, {0, 80}, {0, 77}};  // a lean to the right and down, to
                                                               // reach the exit sometimes
  std::mt19937 pick(5);
  size_t arrivals = 0;
  const uint16_t sizes[] = {5, 10, 47, 95};
  for (uint16_t s : sizes) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      memory::reset();
      memory::setLogging(false);
      setRound(s);
      buildMaze(seed);
      const uint16_t entryRow = uint16_t(pick() % rows + 1), exitRow = uint16_t(pick() % rows + 1);
      eraseWall(1, entryRow, DIR_WEST);
      eraseWall(columns, exitRow, DIR_EAST);
      const CellPos target{columns, exitRow};
      std::vector<uint8_t> script;
      CellPos at{1, entryRow};
      size_t consumed = 0;
      bool arrived = false;
      for (int n = 0; n < 400; ++n) {
        const std::vector<uint8_t> &key = keys[pick() % keys.size()];
        script.insert(script.end(), key.begin(), key.end());
        if (arrived) continue;
        consumed += key.size();
        const uint8_t code = key.back();
        const uint8_t d = code == 72   ? DIR_NORTH
                          : code == 75 ? DIR_WEST
                          : code == 77 ? DIR_EAST
                          : code == 80 ? DIR_SOUTH
                                       : 0;
        if (d != 0 && passageBetween(at, d)) at = neighbour(at, d);
        arrived = at == target;
      }
      memory::pushKeys(script.data(), script.size());
      bool ranDry = false;
      try {
        walkPlayer(1, entryRow, columns, exitRow);
      } catch (const memory::KeyScriptExhausted &) {
        ranDry = true;
      }
      ExpectedPicture expected;
      expected.entryRow = entryRow;
      expected.exitRow = exitRow;
      if (!arrived) expected.discs.push_back(at);
      EXPECT_EQ(ranDry, !arrived) << "cell size " << s << ", seed " << seed;
      EXPECT_EQ(memory::keysLeft(), script.size() - consumed);
      EXPECT_TRUE(screenShows(expected)) << "cell size " << s << ", seed " << seed;
      arrivals += arrived;
    }
  }
  EXPECT_GT(arrivals, 0u);
}

// Walking the shortest route ends on entering the exit cell, also when that cell lies beyond
// the right edge of the drawing area.
TEST(WalkOnMazes, TheShortestRouteReachesTheExitEvenOutOfSight) {
  const uint16_t sizes[] = {5, 95};
  for (uint16_t s : sizes) {
    memory::reset();
    memory::setLogging(false);
    setRound(s);
    buildMaze(42);
    const uint16_t entryRow = 1, exitRow = rows;
    eraseWall(1, entryRow, DIR_WEST);
    eraseWall(columns, exitRow, DIR_EAST);
    const std::vector<CellPos> route = shortestPath({1, entryRow}, {columns, exitRow});
    ASSERT_GE(route.size(), size_t(columns));
    std::vector<uint8_t> script;
    for (size_t i = 1; i < route.size(); ++i) {
      const CellPos a = route[i - 1], b = route[i];
      script.push_back(0);
      script.push_back(b.column > a.column   ? 77
                       : b.column < a.column ? 75
                       : b.row < a.row       ? 72
                                             : 80);
    }
    script.push_back(0);
    script.push_back(77);  // would leave through the exit opening if the walk went on
    memory::pushKeys(script.data(), script.size());
    walkPlayer(1, entryRow, columns, exitRow);
    EXPECT_EQ(memory::keysLeft(), 2u) << "cell size " << s;
    ExpectedPicture expected;
    expected.entryRow = entryRow;
    expected.exitRow = exitRow;
    EXPECT_TRUE(screenShows(expected)) << "cell size " << s;
  }
}

}  // namespace
