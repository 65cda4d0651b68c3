// The key queue: 31 codes in order of arrival, whole keys dropped from the old end when a new
// key does not fit, and the second code of a pair whose 0 was already read never lost.
#include "keyqueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

class KeyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { keyQueueClear(queue); }

  void push(uint8_t code) { keyQueuePush(queue, &code, 1); }
  void pushPair(uint8_t second) {
    const uint8_t codes[2] = {0, second};
    keyQueuePush(queue, codes, 2);
  }
  std::vector<uint8_t> drain() {
    std::vector<uint8_t> codes;
    while (!keyQueueEmpty(queue)) codes.push_back(keyQueuePop(queue));
    return codes;
  }

  KeyQueue queue;
};

std::vector<uint8_t> range(int first, int last) {
  std::vector<uint8_t> codes;
  for (int c = first; c <= last; ++c) codes.push_back(uint8_t(c));
  return codes;
}

TEST_F(KeyQueueTest, HoldsThirtyOneCodesInOrder) {
  EXPECT_TRUE(keyQueueEmpty(queue));
  for (int c = 1; c <= 31; ++c) push(uint8_t(c));
  EXPECT_EQ(drain(), range(1, 31));
  // The ring wraps: the same again, starting in the middle of the storage.
  push(100);
  EXPECT_EQ(keyQueuePop(queue), 100);
  pushPair(72);
  for (int c = 1; c <= 29; ++c) push(uint8_t(c));
  std::vector<uint8_t> expected{0, 72};
  for (int c = 1; c <= 29; ++c) expected.push_back(uint8_t(c));
  EXPECT_EQ(drain(), expected);
}

TEST_F(KeyQueueTest, FullQueueDropsTheOldestWholeKey) {
  for (int c = 1; c <= 31; ++c) push(uint8_t(c));
  push(32);
  EXPECT_EQ(drain(), range(2, 32));

  // A pair arriving at a full queue of single codes takes the room of the two oldest.
  for (int c = 1; c <= 31; ++c) push(uint8_t(c));
  pushPair(80);
  std::vector<uint8_t> expected = range(3, 31);
  expected.insert(expected.end(), {0, 80});
  EXPECT_EQ(drain(), expected);

  // A pair at the old end goes as a whole even when one code would have made room.
  pushPair(75);
  for (int c = 1; c <= 29; ++c) push(uint8_t(c));
  push(30);
  expected = range(1, 30);
  EXPECT_EQ(drain(), expected);

  // 30 codes plus a pair: one single code goes.
  for (int c = 1; c <= 30; ++c) push(uint8_t(c));
  pushPair(77);
  expected = range(2, 30);
  expected.insert(expected.end(), {0, 77});
  EXPECT_EQ(drain(), expected);
}

TEST_F(KeyQueueTest, SecondCodeWhoseZeroWasReadIsKept) {
  pushPair(72);
  ASSERT_EQ(keyQueuePop(queue), 0);
  for (int c = 1; c <= 30; ++c) push(uint8_t(c));
  push(31);      // drops 1, not the 72 the reader is waiting for
  pushPair(80);  // drops 2 and 3
  std::vector<uint8_t> expected{72};
  for (int c = 4; c <= 31; ++c) expected.push_back(uint8_t(c));
  expected.insert(expected.end(), {0, 80});
  EXPECT_EQ(drain(), expected);
}

// A flood of random one- and two-code keys with reads in between, against a plain model: a list
// of whole keys plus the one half-read pair.
TEST_F(KeyQueueTest, FloodMatchesAPlainModel) {
  std::deque<std::vector<uint8_t>> keys;
  bool halfRead = false;
  uint8_t secondCode = 0;
  auto modelCount = [&] {
    size_t n = halfRead ? 1 : 0;
    for (const auto &k : keys) n += k.size();
    return n;
  };
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> code(1, 255), coin(0, 9);
  for (int step = 0; step < 100000; ++step) {
    if (coin(rng) < 6) {
      std::vector<uint8_t> key;
      if (coin(rng) < 4)
        key = {0, uint8_t(code(rng))};
      else
        key = {uint8_t(code(rng))};
      keyQueuePush(queue, key.data(), int(key.size()));
      while (modelCount() + key.size() > size_t(KEY_QUEUE_CAPACITY)) keys.pop_front();
      keys.push_back(key);
    } else if (modelCount() > 0) {
      ASSERT_FALSE(keyQueueEmpty(queue)) << "step " << step;
      uint8_t expected;
      if (halfRead) {
        expected = secondCode;
        halfRead = false;
      } else {
        expected = keys.front()[0];
        if (keys.front().size() == 2) halfRead = true, secondCode = keys.front()[1];
        keys.pop_front();
      }
      ASSERT_EQ(keyQueuePop(queue), expected) << "step " << step;
    } else {
      ASSERT_TRUE(keyQueueEmpty(queue)) << "step " << step;
    }
    ASSERT_LE(queue.count, KEY_QUEUE_CAPACITY);
    ASSERT_EQ(size_t(queue.count), modelCount()) << "step " << step;
  }
}

}  // namespace
