// The 32-bit Mersenne Twister, draw for draw the standard library's std::mt19937 (the same seeding
// and the same outputs), written out so that its refill has no branch on the state's bits: the
// library's refill branches on the low bit of every word, a coin toss that costs a misprediction
// for every other word, some ten per cent of a maze's generation. Inline, so that a draw on the
// maze generator's path is a few instructions.
#pragma once

#include <cstdint>

struct Twister {
  static constexpr int SIZE = 624, SHIFT = 397;
  static constexpr uint32_t DEFAULT_SEED = 5489u;
  uint32_t state[SIZE];
  int next;  // the state word the next draw tempers; SIZE when the state must be refilled first
};

constexpr void twisterSeed(Twister &t, uint32_t seed) {
  t.state[0] = seed;
  for (int i = 1; i < Twister::SIZE; ++i) {
    const uint32_t previous = t.state[i - 1];
    t.state[i] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
  }
  t.next = Twister::SIZE;
}

// An engine seeded with seed, as std::mt19937(seed) is; constant where seed is.
constexpr Twister seededTwister(uint32_t seed) {
  Twister t{};
  twisterSeed(t, seed);
  return t;
}

// The twist of word i with the word after it and the one SHIFT words on.
inline uint32_t twisterWord(uint32_t word, uint32_t after, uint32_t shifted) {
  const uint32_t y = (word & 0x80000000u) | (after & 0x7FFFFFFFu);
  return shifted ^ (y >> 1) ^ (0x9908B0DFu & (0u - (y & 1u)));
}

inline void twisterRefill(Twister &t) {
  constexpr int N = Twister::SIZE, M = Twister::SHIFT;
  uint32_t *s = t.state;
  int i = 0;
  for (; i < N - M; ++i) s[i] = twisterWord(s[i], s[i + 1], s[i + M]);
  for (; i < N - 1; ++i) s[i] = twisterWord(s[i], s[i + 1], s[i + M - N]);
  s[N - 1] = twisterWord(s[N - 1], s[0], s[M - 1]);
  t.next = 0;
}

inline uint32_t twisterDraw(Twister &t) {
  if (t.next >= Twister::SIZE) twisterRefill(t);
  uint32_t y = t.state[t.next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}
