// The window backend's tick count, in a file of its own: the window tests link the backend with
// a fixed count of their own in its place, which the linker then takes instead of this one, so
// that a program in a window draws exactly what the memory backend draws from the same seed.
#include "backend.h"

// Milliseconds since the system started: the monotonic clock counts from the boot.
uint32_t backendTicks() {
  return uint32_t(uint64_t(backendNow()) / 1000000u);
}
