// A program's body on the window backend with a fixed tick count, so that every seed it takes is
// known and a window test can compare its pictures with the memory backend's for the same count
// (tests/web/reference.cpp draws those).
//
//   seeded_PROGRAM TICKS
//
// The backendTicks here takes the place of the window backend's own (boot_ticks.cpp), which the
// linker then leaves in its library: it takes a library's file only for what is still undefined.
#include <cstdlib>

#include "backend.h"
#include "session.h"

namespace {

uint32_t fixedTicks;

}  // namespace

uint32_t backendTicks() {
  return fixedTicks;
}

int main(int argc, char **argv) {
  fixedTicks = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 0;
  return PROGRAM_BODY();
}
