// The monotonic clock of a backend that runs on a POSIX system (the SDL2 window), read from the C
// library rather than <chrono>, whose clock would load the whole C++ runtime library at every
// start.
#include <time.h>

#include "backend.h"

int64_t backendNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
