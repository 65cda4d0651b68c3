// The random source, the same for every backend. The generator is the standard library's
// std::mt19937 (the 32-bit Mersenne Twister) in its default initial state until it is first
// seeded, so draws made before any seeding repeat at every start.
#include <random>

#include "backend.h"
#include "graph.h"

namespace {

std::mt19937 generator;

}  // namespace

// Rejection sampling: the draws below 2^32 mod n, which would favour the low results, are thrown
// away, so every result in 0 .. n - 1 is equally likely. That bound is below n, so it need only be
// worked out (a second division) for the rare draw below n.
uint32_t Random(uint32_t n) {
  backendNote("Random", {long(n)});
  if (n <= 1) return 0;
  if ((n & (n - 1)) == 0) return uint32_t(generator()) & (n - 1);  // 2^32 mod n is 0: no rejects
  for (;;) {
    const uint32_t draw = uint32_t(generator());
    if (draw >= n || draw >= uint32_t(-n) % n) return draw % n;
  }
}

void Randomize() {
  const uint32_t ticks = GetTickCount();
  backendNote("Randomize", {long(ticks)});
  generator.seed(ticks);
}

void SeedRandom(uint32_t seed) {
  backendNote("SeedRandom", {long(seed)});
  generator.seed(seed);
}
