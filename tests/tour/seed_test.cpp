// A seed replays orbilan's session: the same seed gives the same cities round after round,
// whether each round is looked at with a character key or skipped with an arrow's two codes, and
// however the clock reads.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "backend.h"
#include "graph.h"
#include "memory.h"
#include "session.h"

namespace {

// The circles drawn, round by round.
std::vector<std::vector<std::vector<long>>> citiesOf(const std::vector<memory::Call> &calls) {
  std::vector<std::vector<std::vector<long>>> rounds;
  for (const memory::Call &call : calls) {
    if (call.name == "ClearDevice") rounds.emplace_back();
    if (call.name == "Circle") rounds.back().push_back(call.arguments);
  }
  return rounds;
}

std::vector<std::vector<std::vector<long>>> play(uint32_t seed, uint32_t clock,
                                                 const std::vector<uint8_t> &keys) {
  memory::reset();
  SeedRandom(std::mt19937::default_seed);
  memory::fixTicks(clock);
  ticksFromSeed(seed);
  memory::clearCalls();
  memory::pushKeys(keys.data(), keys.size());
  EXPECT_EQ(runOrbilan(), 0);
  auto rounds = citiesOf(memory::calls());
  memory::reset();
  return rounds;
}

TEST(SeedTest, TheSameSeedGivesTheSameCitiesWhateverTheKeysAndTheClock) {
  const auto looked = play(2718, 5, {' ', ' ', ' ', ' ', ' ', ' ', ' ', 27});
  const auto skipped = play(2718, 123456789, {0, 80, 0, 72, 0, 107, ' ', 27});
  ASSERT_EQ(looked.size(), 4u);
  ASSERT_EQ(skipped.size(), 4u);
  EXPECT_TRUE(looked == skipped);
  EXPECT_NE(looked[0], looked[1]);
  EXPECT_NE(play(2719, 5, {' ', 27})[0], looked[0]);
}

}  // namespace
