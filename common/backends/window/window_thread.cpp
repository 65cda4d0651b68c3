// The shared half of the threaded window backends: the protocol between the program's thread and
// the window thread, written once over thread_lock.h so that ThreadSanitizer, which runs on Linux
// only, checks what Windows runs too. No window system call is made here; see window_thread.h.
#include "window_thread.h"

#include <cstdio>
#include <cstdlib>

#include "thread_lock.h"

namespace {

constexpr char PAUSED_SUFFIX[] = " (paused)";

enum WindowState { WINDOW_STARTING, WINDOW_OPEN, WINDOW_FAILED };

// Plain system objects with static initialisers and no destructors (thread_lock.h), so that
// nothing is left to tear down when the process ends from either thread.
// drawLock guards the shared area's pixels (backendHold), keyLock the key queue (backendHoldKeys).
ThreadLock drawLock;
// Guarded by drawLock: the window thread will show the next change without being woken, since
// a wake-up is on its way or since it is presenting at the frame rate while things change.
bool presentRequested;

ThreadLock keyLock;
ThreadCondition keyArrived;

// The window thread changes the pace under paceLock and wakes paceChanged, so that a paused
// drawing wakes only then.
ThreadLock paceLock;
ThreadCondition paceChanged;

ThreadLock startLock;
ThreadCondition startChanged;
WindowState windowState;  // guarded by startLock

// Written by backendOpen before the window thread starts, then only read.
char title[256];

// The window's title with what the pace adds to it: "SINUARO (1/16×) (paused)".
void showTitle() {
  char speed[PACE_TEXT_SIZE + 3] = "";
  if (paceSpeed() != PACE_NORMAL) {
    char text[PACE_TEXT_SIZE];
    paceSpeedText(paceSpeed(), text);
    std::snprintf(speed, sizeof speed, " (%s)", text);
  }
  char shown[sizeof title + sizeof speed + sizeof PAUSED_SUFFIX];
  std::snprintf(shown, sizeof shown, "%s%s%s", title, speed, pacePaused() ? PAUSED_SUFFIX : "");
  windowSetTitle(shown);
}

void reportStart(WindowState state) {
  lockHold(startLock);
  windowState = state;
  conditionWake(startChanged);
  lockRelease(startLock);
}

}  // namespace

void windowThreadStarting(const char *newTitle) {
  windowState = WINDOW_STARTING;
  presentRequested = false;
  canvasForgetChanges(sharedCanvas());
  std::snprintf(title, sizeof title, "%s", newTitle);
}

const char *windowTitle() {
  return title;
}

bool windowThreadStarted() {
  lockHold(startLock);
  while (windowState == WINDOW_STARTING) conditionWait(startChanged, startLock);
  const bool opened = windowState == WINDOW_OPEN;
  lockRelease(startLock);
  return opened;
}

void windowOpened() {
  // A speed from the command line is in the title from the start.
  if (paceSpeed() != PACE_NORMAL) showTitle();
  reportStart(WINDOW_OPEN);
}

void windowFailed() {
  reportStart(WINDOW_FAILED);
}

bool windowPresentBegins(bool everything) {
  presentRequested = everything || sharedCanvas().changed;
  return presentRequested;
}

void windowTogglePause() {
  lockHold(paceLock);
  paceSetPaused(!pacePaused());
  conditionWake(paceChanged);
  lockRelease(paceLock);
  showTitle();
}

void windowChangeSpeed(int steps) {
  const int speed = paceSpeed();
  const int changed = speed + steps;
  paceSetSpeed(changed);
  if (paceSpeed() != speed) showTitle();
}

void windowEndPause() {
  lockHold(paceLock);
  paceSetPaused(false);
  conditionWake(paceChanged);
  lockRelease(paceLock);
}

void windowKeysQueued() {
  conditionWake(keyArrived);
}

void backendHold() {
  lockHold(drawLock);
}

void backendRelease() {
  lockRelease(drawLock);
}

void backendHoldKeys() {
  lockHold(keyLock);
}

void backendReleaseKeys() {
  lockRelease(keyLock);
}

// Wakes the window thread for the first change after a frame that found none; while changes go
// on, it looks for them itself once a frame (windowPresentBegins' ticking).
void backendPresent() {
  if (presentRequested || !sharedCanvas().changed) return;
  presentRequested = true;
  windowWake();
}

void backendWaitForKey() {
  conditionWait(keyArrived, keyLock);
}

void backendWaitForPace() {
  lockHold(paceLock);
  while (paceHeld()) conditionWait(paceChanged, paceLock);
  lockRelease(paceLock);
}

// A test build may fix the tick count, and so the programs' seed, through the environment.
uint32_t backendTicks() {
#ifdef TICKS_FROM_ENVIRONMENT
  if (const char *fixed = std::getenv(TICKS_FROM_ENVIRONMENT))
    return uint32_t(std::strtoul(fixed, nullptr, 10));
#endif
  return systemTicks();
}

// On a thread of its own the shared rule's frame ahead is enough.
const int64_t BACKEND_SLEEP_AHEAD = 0;
