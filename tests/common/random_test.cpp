// The random source and the tick count: draws in range and unbiased, the same draws at every
// start before any seeding, seeding that repeats, and ticks from the monotonic clock.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "graph.h"
#include "memory.h"

namespace {

class RandomTest : public ::testing::Test {
 protected:
  // Random notes every draw in the memory backend's log; long runs keep it off.
  void SetUp() override {
    memory::reset();
    memory::setLogging(false);
  }
};

std::vector<uint32_t> draws(uint32_t n, int count) {
  std::vector<uint32_t> result;
  for (int i = 0; i < count; ++i) result.push_back(Random(n));
  return result;
}

// Sum of (observed - expected)^2 / expected over equally likely buckets.
double chiSquare(const std::vector<long> &counts) {
  long total = 0;
  for (long c : counts) total += c;
  const double expected = double(total) / double(counts.size());
  double sum = 0;
  for (long c : counts) sum += (double(c) - expected) * (double(c) - expected) / expected;
  return sum;
}

// Run as a death test in the "threadsafe" style, the check runs in a freshly started copy of this
// program, so no other test has drawn before it. On Windows the copy is started by
// CreateProcess, which works under an emulator (Wine) too.
TEST(RandomDeathTest, DrawsBeforeAnySeedingAreTheSameAtEveryStart) {
#ifndef _WIN32
  const char *emulator = std::getenv("TEST_EMULATOR");
  if (emulator != nullptr && *emulator != '\0')
    GTEST_SKIP() << "the fresh copy is started with execv, which cannot go through the emulator "
                    "the tests run under ("
                 << emulator << ")";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        memory::setLogging(false);
        std::mt19937 fresh;
        // A power of two takes each draw as it comes, so the results are the engine's low bits.
        for (int i = 0; i < 1000; ++i)
          if (Random(0x80000000u) != (fresh() & 0x7FFFFFFFu)) std::_Exit(1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RandomTest, DrawsStayInRangeAndReachEveryValue) {
  SeedRandom(1);
  for (uint32_t n : {1u, 2u, 3u, 7u, 50u, 96u, 799u, 0x80000001u, 0xFFFFFFFFu}) {
    std::vector<bool> seen(n <= 1000 ? n : 0, false);
    for (uint32_t v : draws(n, 20000)) {
      ASSERT_LT(v, n) << "n " << n;
      if (!seen.empty()) seen[v] = true;
    }
    for (size_t v = 0; v < seen.size(); ++v)
      EXPECT_TRUE(seen[v]) << "n " << n << " never gave " << v;
  }
  EXPECT_EQ(Random(0), 0u);
}

TEST_F(RandomTest, DrawsAreRoughlyUniform) {
  SeedRandom(99);
  std::vector<long> tens(10, 0);
  for (uint32_t v : draws(10, 100000)) ++tens[v];
  EXPECT_LT(chiSquare(tens), 40.0);  // 9 degrees of freedom; 40 is far out in the tail
  // With n = 3 * 2^30 a plain modulo of 32-bit draws would give the lowest third twice as often.
  std::vector<long> thirds(3, 0);
  for (uint32_t v : draws(0xC0000000u, 30000)) ++thirds[v >> 30];
  EXPECT_LT(chiSquare(thirds), 30.0);  // 2 degrees of freedom; the modulo bias gives about 3750
}

// The engine is the standard library's std::mt19937 draw for draw, through several refills
// of its state and for seeds at the ends of the range, so the mazes that fixed seeds give stay
// the same. A power of two takes each draw as it comes: the results are the engine's low bits.
TEST_F(RandomTest, SeededDrawsAreTheStandardMersenneTwisters) {
  for (uint32_t seed : {0u, 1u, 13u, 165u, 5489u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SeedRandom(seed);
    std::mt19937 reference(seed);
    int differences = 0;
    for (int i = 0; i < 3000; ++i) {
      const uint32_t expected = uint32_t(reference());
      differences += i % 2 == 0 ? Random(0x80000000u) != (expected & 0x7FFFFFFFu)
                                : Random(2) != (expected & 1u);
    }
    EXPECT_EQ(differences, 0) << "seed " << seed;
  }
  // Other ranges reject the same draws as they would from the library's engine.
  SeedRandom(2024);
  std::mt19937 reference(2024);
  for (uint32_t n : {3u, 7u, 1000u, 21800u, 0x80000001u, 0xFFFFFFFFu})
    for (int i = 0; i < 200; ++i) {
      uint32_t draw = uint32_t(reference());
      while (draw < uint32_t(0u - n) % n) draw = uint32_t(reference());
      ASSERT_EQ(Random(n), draw % n) << "range " << n << ", draw " << i;
    }
}

TEST_F(RandomTest, SeedingRepeatsTheSequence) {
  SeedRandom(12345);
  const std::vector<uint32_t> first = draws(1000, 50);
  SeedRandom(12345);
  EXPECT_EQ(draws(1000, 50), first);
  SeedRandom(12346);
  EXPECT_NE(draws(1000, 50), first);
}

TEST_F(RandomTest, RandomizeSeedsFromTheTickCount) {
  memory::setLogging(true);
  const uint32_t before = GetTickCount();
  Randomize();
  const uint32_t after = GetTickCount();
  const std::vector<uint32_t> seeded = draws(1000, 20);
  long ticks = -1;
  for (const memory::Call &call : memory::calls())
    if (call.name == "Randomize") ticks = call.arguments.at(0);
  ASSERT_GE(ticks, 0) << "Randomize left no note";
  EXPECT_LE(uint32_t(ticks) - before, after - before);
  SeedRandom(uint32_t(ticks));
  EXPECT_EQ(draws(1000, 20), seeded);
}

uint32_t monotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

TEST(Ticks, CountMillisecondsOfTheMonotonicClock) {
  const uint32_t before = monotonicMilliseconds();
  const uint32_t ticks = GetTickCount();
  const uint32_t after = monotonicMilliseconds();
  EXPECT_LE(ticks - before, after - before);  // unsigned: also right across a wrap
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint32_t later = GetTickCount();
  EXPECT_GE(later - ticks, 30u);
  EXPECT_LT(later - ticks, 5000u);
}

}  // namespace
