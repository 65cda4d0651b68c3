// The porting contract: the few operations a backend supplies, one folder per backend (sdl,
// win32, memory, web under backends/), and what shared code offers it in return. Everything else
// behind graph.h, the drawing calls, the settings, the colour lookup, the key queue's use and the
// pacing rule, is written once in platform.cpp and calls these. A backend whose window runs on a
// thread of its own gets the locks, the present request, the pause and the pace wait from
// backends/window/window_thread.h. Not part of the programs' interface.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "keyqueue.h"

// ---- What shared code offers a backend ----

// The state shared code keeps for the backend. The pixels and their changes are touched only
// between backendHold and backendRelease, the key queue only between backendHoldKeys and
// backendReleaseKeys; the drawing settings belong to the program's thread alone. A backend
// queues a key that arrives with keyQueuePush, and takes what changed to present with
// canvasTakeChanges (canvas.h).
Canvas &sharedCanvas();
KeyQueue &sharedKeys();

// The display frame: a backend presents at most once a frame, and the pacing rule sleeps at most
// once a frame. 60 frames a second.
constexpr int64_t FRAME_TIME = 1000000000 / 60;

// The pace of the drawing, which a backend's controls may set from any thread; the programs
// never see it. It changes only the time between drawing calls, never the calls, the pixels or
// ReadKey. Drawing calls beyond the rate wait, so that a maze visibly grows on screen. The speed
// is a power of two of the normal rate: speed s draws 2^s times DRAWING_CALLS_PER_SECOND, from
// PACE_SLOWEST (1/1024, about 20 calls a second, a trace disc by disc) to PACE_FASTEST (8 times).
constexpr int DRAWING_CALLS_PER_SECOND = 20000;
constexpr int PACE_SLOWEST = -10;
constexpr int PACE_NORMAL = 0;
constexpr int PACE_FASTEST = 3;
// Outside the range, the nearest end.
void paceSetSpeed(int speed);
int paceSpeed();
// The speed as people write it, "1/16×", "1×" or "8×" (UTF-8), into text of PACE_TEXT_SIZE bytes.
constexpr int PACE_TEXT_SIZE = 16;
void paceSpeedText(int speed, char *text);
void paceSetPaused(bool paused);
bool pacePaused();
// While paused: lets the drawing of one display frame at the current speed through, and at least
// one drawing call.
void paceStep();
// Whether the drawing is to wait: paused, with no step to take.
bool paceHeld();

// The tick counts GetTickCount gives, which the programs seed their random source from. From a
// seed, a session replays: the first read gives the seed itself and each later one a fixed step
// further, whatever the time between them. By default, and after ticksFromClock, they are the
// backend's (backendTicks).
void ticksFromSeed(uint32_t seed);
void ticksFromClock();

// Whether the window is to open in full screen (the desktop command line's --full-screen): set
// before InitGraph, read by a window backend as it opens the window.
void openFullScreen(bool full);
bool opensFullScreen();

// ---- What a backend supplies ----

// Called by InitGraph with the shared canvas reset and the key queue empty: shows the window with
// the whole canvas and returns when it is shown. A backend that cannot show one prints one line
// and ends the process with exit code 2.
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

// Called after every change to the pixels while the window is open, with the canvas held: has
// what changed (the canvas's changed tiles, taken with canvasTakeChanges) shown within a display
// frame. Returns at once; it never waits for the screen.
void backendPresent();

// Called by ReadKey with the key queue held (backendHoldKeys) and empty: returns, held again,
// once a key has been queued. Blocks, without spinning, for as long as the user takes.
void backendWaitForKey();

// Called by the pacing rule while the drawing is paused (paceHeld), with nothing held: returns
// once paceHeld may have become false. The backend that changes the pace wakes it, so that it
// blocks without waking meanwhile; returning early is harmless, the rule looks again.
void backendWaitForPace();

// Called by the pacing rule: returns at moment on backendNow's clock, or at once when it has
// passed. In a page this is also where the page gets to run.
void backendSleepUntil(int64_t moment);

// Nanoseconds on a monotonic clock, read by the pacing rule.
int64_t backendNow();

// Milliseconds read by GetTickCount to seed the random source: since the system started, or
// another count that differs from run to run where the system tells no such time.
uint32_t backendTicks();

// Says text (whole lines, UTF-8) to the person who started the program: the desktop command
// line's help, version or mistake, before any window opens. On standard output, or on standard
// error when it is a mistake, or wherever else the system lets a program without a console speak.
void backendSay(const char *text, bool mistake);

// How far ahead of its budget the drawing may run before the pacing rule sleeps, where that is
// to be more than the display frame the rule always allows (so that the program's thread sleeps
// at most once a frame): 0 where a frame is enough. A backend whose sleeps are coarse sets it.
// The rule makes up a few display frames of lag (a sleep that woke late), or a few times this
// much where that is longer, instead of forgetting it.
extern const int64_t BACKEND_SLEEP_AHEAD;
