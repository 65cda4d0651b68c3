// The porting contract: the few operations a backend supplies, one file per backend
// (sdl_backend.cpp, win32_backend.cpp, memory_backend.cpp, web_backend.cpp). Everything else
// behind graph.h, the drawing calls, the settings, the colour lookup, the key queue's use and the
// pacing rule, is written once in platform.cpp and calls these. Not part of the programs'
// interface.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "canvas.h"
#include "keyqueue.h"

// The state shared code keeps for the backend. The pixels and the changed rectangle are touched
// only between backendHold and backendRelease, the key queue only between backendHoldKeys and
// backendReleaseKeys; the drawing settings belong to the program's thread alone. A backend
// queues a key that arrives with keyQueuePush.
Canvas &sharedArea();
KeyQueue &sharedKeys();

// Called by InitGraph with the shared area reset and the key queue empty: shows the window with
// the whole area and returns when it is shown. A backend that cannot show one ends the process.
void backendOpen(const char *title);

// Called by CloseGraph: returns when the window is gone. Nothing is presented after it.
void backendClose();

// Called by shared code around every use of the pixels; a backend whose window reads them on a
// thread of its own locks here, the others do nothing. Never nested.
void backendHold();
void backendRelease();

// Called by ReadKey around its use of the key queue, which a window thread may fill meanwhile;
// a lock of its own, so that a flood of keys does not hold up the drawing.
void backendHoldKeys();
void backendReleaseKeys();

// Called after every change to the pixels while the window is open, with the area held: has what
// changed (the area's changed tiles, taken with canvasTakeChanges) shown within a display frame.
// Returns at once; it never waits for the screen.
void backendPresent();

// Called by ReadKey with the key queue held (backendHoldKeys) and empty: returns, held again,
// once a key has been queued. Blocks, without spinning, for as long as the user takes.
void backendWaitForKey();

// Called by the pacing rule: returns at moment on backendNow's clock, or at once when it has
// passed. In a page this is also where the page gets to run.
void backendSleepUntil(int64_t moment);

// Nanoseconds on a monotonic clock, read by the pacing rule.
int64_t backendNow();

// Milliseconds read by GetTickCount to seed the random source.
uint32_t backendTicks();

// How far ahead of its budget the drawing may run before the pacing rule sleeps, where that is
// to be more than the display frame the rule always allows (so that the program's thread sleeps
// at most once a frame): 0 where a frame is enough. A backend whose sleeps wake late sets it,
// and the rule then also makes up a few times this much lag instead of forgetting it.
extern const int64_t BACKEND_SLEEP_AHEAD;

// Whether backendLogCall is to see every platform call: true while the memory backend keeps its
// call log, false for good in the others. Tested inline, so that a call costs a backend without a
// log one test and not a call with its arguments laid out in memory.
extern bool backendLogging;

// Records a platform call with its arguments (and InitGraph's title), in the memory backend's
// call log; never called by the other backends' builds while backendLogging is false.
__attribute__((cold, noinline)) void backendLogCall(const char *name,
                                                    std::initializer_list<long> arguments,
                                                    const char *text);

// Called by shared code at every platform call, so that the call log is complete.
inline void backendNote(const char *name, std::initializer_list<long> arguments,
                        const char *text = "") {
  if (backendLogging) backendLogCall(name, arguments, text);
}
