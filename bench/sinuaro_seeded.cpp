// sinuaro as scripts/bench.sh runs it: the program body itself on the SDL2 window backend, with
// the random source seeded before the first round is sized, so that the first maze has cell size
// 5 (the largest grid, 200 x 109 cells) instead of the first round's fixed size. Every later
// draw, and every maze generation, seeds from the clock as the program does, or from TEST_TICKS
// where that is set: with 17 there, the second maze has cell size 5 too.
#include "graph.h"
#include "session.h"

namespace {

// The first draws from this seed give cell size 5.
constexpr uint32_t SEED_FOR_CELL_SIZE_5 = 165;

}  // namespace

int main() {
  SeedRandom(SEED_FOR_CELL_SIZE_5);
  return runSinuaro();
}
