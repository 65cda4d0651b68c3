// The random source, the same for every backend. Its engine is the 32-bit Mersenne Twister,
// draw for draw std::mt19937 (twister.h), in that engine's default initial state until it is
// first seeded, so draws made before any seeding repeat at every start.
#include "calllog.h"
#include "graph.h"
#include "twister.h"

namespace {

// Constant-initialised: ready before any constructor of the program runs.
Twister engine = seededTwister(Twister::DEFAULT_SEED);

}  // namespace

// Rejection sampling: the draws below 2^32 mod n, which would favour the low results, are thrown
// away, so every result in 0 .. n - 1 is equally likely. That bound is below n, so it need only be
// worked out (a second division) for the rare draw below n; where n is a constant known inline,
// such as the maze's four directions, the divisions become a mask and a comparison with 0.
uint32_t Random(uint32_t n) {
  noteCall("Random", {long(n)});
  if (n <= 1) return 0;
  for (;;) {
    const uint32_t draw = twisterDraw(engine);
    if (draw >= n || draw >= uint32_t(-n) % n) return draw % n;
  }
}

void Randomize() {
  const uint32_t ticks = GetTickCount();
  noteCall("Randomize", {long(ticks)});
  twisterSeed(engine, ticks);
}

void SeedRandom(uint32_t seed) {
  noteCall("SeedRandom", {long(seed)});
  twisterSeed(engine, seed);
}
