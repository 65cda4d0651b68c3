// The call log, a test facility of the memory backend: a record of every platform call with its
// arguments, in order, which tests read to check a round's order of drawing and key reads. Shared
// code notes each call here; only the memory backend's logged build compiles the notes in
// (PLATFORM_CALL_LOG=1), so in every other build a note is an empty inline and costs nothing.
#pragma once

#include <initializer_list>

#ifndef PLATFORM_CALL_LOG
#define PLATFORM_CALL_LOG 0
#endif

#if PLATFORM_CALL_LOG

// Whether calls are logged; the memory backend switches it (memory::setLogging).
extern bool callLogging;

// Records a call with its arguments (and InitGraph's title); defined by the memory backend.
__attribute__((cold, noinline)) void logCall(const char *name,
                                             std::initializer_list<long> arguments,
                                             const char *text);

inline void noteCall(const char *name, std::initializer_list<long> arguments,
                     const char *text = "") {
  if (callLogging) logCall(name, arguments, text);
}

#else

inline void noteCall(const char *, std::initializer_list<long>, const char * = "") {}

#endif
