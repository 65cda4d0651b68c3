// The memory backend's side door for tests and benchmarks: the keys ReadKey will return, the
// drawing area, and a log of every platform call with its arguments, in order. No window, no
// thread, no pacing. A scripted 0 and the code after it go into the key queue together, as a
// two-code key from a window does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas.h"

namespace memory {

struct Call {
  std::string name;             // "Line", "ReadKey", ...
  std::vector<long> arguments;  // in the order of the interface; ReadKey logs the code returned
  std::string text;             // InitGraph's title
};

// Thrown by ReadKey when the script has no key left, so that a test fails (or stops a program
// body on purpose) instead of blocking for ever.
struct KeyScriptExhausted : std::runtime_error {
  KeyScriptExhausted() : std::runtime_error("ReadKey called with no scripted key left") {}
};

// Thrown by the pacing rule when the drawing is paused and the pace-wait hook leaves it paused:
// with no window thread to resume it, the program would wait for ever.
struct PausedForGood : std::runtime_error {
  PausedForGood() : std::runtime_error("the drawing was paused and nothing resumed it") {}
};

// Back to the state before InitGraph: black area, no keys, empty log, logging on (where there is
// a log), normal pace, the system's clock, tick counts from it, the window not to open in full
// screen, nothing said, no hooks.
void reset();

void pushKeys(std::initializer_list<uint8_t> codes);
void pushKeys(const uint8_t *codes, size_t count);
size_t keysLeft();

const Canvas &canvas();
uint8_t pixel(int x, int y);
bool windowOpen();

const std::vector<Call> &calls();
void clearCalls();
// Long runs switch the log off to keep memory flat. Without effect where the backend is built
// without its log (platform_memory_unlogged, the benchmarks'), whose log stays empty.
void setLogging(bool on);

// Called by ReadKey each time it finds the key queue empty, before the script is looked at: the
// moment a window would show the program waiting for a key. The hook may push keys. nullptr: none.
void setKeyWaitHook(void (*hook)());

// Called after every drawing call, where a window would be asked to show the change: a moment
// at which a window's controls could change the pace. The hook may set it (backend.h), but not
// draw. nullptr: none.
void setPresentHook(void (*hook)());

// Called while the drawing is paused, where a window's program would sleep until its controls
// resume or step it: the hook must resume or step (backend.h), or the call throws PausedForGood.
void setPaceWaitHook(void (*hook)());

// What the program said to the person who started it (backendSay), and whether the last of it
// was a mistake.
const std::string &saidText();
bool saidAMistake();

// Puts the pacing rule on a clock of the test's own: it reads 0 until the rule sleeps, and then
// the moment the rule sleeps until, which the hook (nullptr: none) is given first. reset() puts
// back the system's clock, whose sleeps return at once. Call it before InitGraph or ReadKey,
// which start the pace's budget on the clock.
void useTestClock(void (*sleepHook)(int64_t moment));
// Called from the test clock's sleep hook: the sleep under way ends late, this much after its
// moment, as a sleep on a busy machine does.
void wakeLate(int64_t late);

// Fixes the tick count, and so Randomize's seed, at ticks, for runs that must repeat exactly.
void fixTicks(uint32_t ticks);

}  // namespace memory
