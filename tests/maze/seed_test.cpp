// A seed replays a session: with the tick counts taken from it, the same seed gives the same
// mazes round after round, whatever keys are typed in the walks and after the traces and however
// the clock reads, and another seed gives another first maze.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "backend.h"
#include "graph.h"
#include "memory.h"
#include "session.h"

namespace {

using Calls = std::vector<memory::Call>;

// Each round's maze: its calls from the round's ClearDevice to the walk's first key read.
std::vector<Calls> mazesOf(const Calls &calls) {
  std::vector<Calls> mazes;
  bool inMaze = false;
  for (const memory::Call &call : calls) {
    if (call.name == "ClearDevice") {
      mazes.emplace_back();
      inMaze = true;
    }
    if (call.name == "ReadKey") inMaze = false;
    if (inMaze) mazes.back().push_back(call);
  }
  return mazes;
}

bool same(const Calls &a, const Calls &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].arguments != b[i].arguments) return false;
  return true;
}

// The session from a fresh start (the random engine in its initial state) with the tick counts
// from seed, the clock reading clock, and keys typed until the script runs out.
std::vector<Calls> play(uint32_t seed, uint32_t clock, const std::vector<uint8_t> &keys) {
  memory::reset();
  SeedRandom(std::mt19937::default_seed);
  memory::fixTicks(clock);
  ticksFromSeed(seed);
  memory::clearCalls();
  memory::pushKeys(keys.data(), keys.size());
  try {
    runSinuaro();
  } catch (const memory::KeyScriptExhausted &) {
  }
  std::vector<Calls> mazes = mazesOf(memory::calls());
  memory::reset();
  return mazes;
}

// Four rounds given up at once, each ended by two spaces.
const std::vector<uint8_t> QUICK = {27, ' ', ' ', 27, ' ', ' ', 27, ' ', ' ', 27, ' ', ' ', 27};
// Four rounds walked and ended otherwise: arrows and a close request in the walk, an arrow (two
// codes, both reads) after a trace, letters, and an arrow whose second code goes to the next walk.
const std::vector<uint8_t> LONG = {0, 77, 0,  80, 0,  77,  0,   72,  0,  107, 0,  75,
                                   0, 80, 27, 0,  80, 27,  'a', 'b', 0,  77,  0,  72,
                                   0, 80, 0,  77, 27, ' ', 0,   75,  27, 'x', 'y'};

TEST(SeedTest, TheSameSeedGivesTheSameMazesWhateverTheKeysAndTheClock) {
  const std::vector<Calls> quick = play(12345, 1000, QUICK);
  const std::vector<Calls> walked = play(12345, 987654, LONG);
  ASSERT_GE(quick.size(), 4u);
  ASSERT_GE(walked.size(), 4u);
  for (size_t round = 0; round < 4; ++round)
    EXPECT_TRUE(same(quick[round], walked[round])) << "round " << round + 1;
  // A session, not one maze four times.
  EXPECT_FALSE(same(quick[1], quick[2]));
}

TEST(SeedTest, AnotherSeedGivesAnotherFirstMaze) {
  const std::vector<Calls> first = play(12345, 1000, QUICK);
  ASSERT_FALSE(first.empty());
  for (uint32_t other : {12346u, 0u, 4294967295u}) {
    const std::vector<Calls> second = play(other, 1000, QUICK);
    ASSERT_FALSE(second.empty());
    EXPECT_FALSE(same(first[0], second[0])) << "seed " << other;
  }
}

}  // namespace
