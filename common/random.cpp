// The random source, the same for every backend. The generator is the standard library's
// std::mt19937 (the 32-bit Mersenne Twister) in its default initial state until it is first
// seeded, so draws made before any seeding repeat at every start.
#include <random>

#include "backend.h"
#include "graph.h"

namespace {

std::mt19937 generator;

}  // namespace

// Rejection sampling: the draws from the top of the 32-bit range that would favour the low
// results are thrown away, so every result in 0 .. n - 1 is equally likely.
uint32_t Random(uint32_t n) {
  backendNote("Random", {long(n)});
  if (n <= 1) return 0;
  const uint32_t threshold = uint32_t(-n) % n;  // 2^32 mod n
  for (;;) {
    const uint32_t draw = uint32_t(generator());
    if (draw >= threshold) return draw % n;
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
