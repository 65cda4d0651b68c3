// The shared half of a window backend whose window lives on a thread of its own: the start
// handshake, the present request, the pause and its title, the pace wait, the locks around the
// pixels and the key queue, and the tick count. It makes no call into a window system: the
// backend supplies the three hooks below and keeps every window call on its window thread.
//
// Defined here, of backend.h: backendHold, backendRelease, backendHoldKeys, backendReleaseKeys,
// backendPresent, backendWaitForKey, backendWaitForPace, backendTicks and BACKEND_SLEEP_AHEAD.
// The backend defines backendOpen, backendClose, backendNow and backendSleepUntil, and links the
// objects of platform_window_thread (platform_window_thread_fixed_ticks in its test twin) and
// the scale rules of window_scale.h (platform_window_scale).
//
// The protocol, step by step: backendOpen calls windowThreadStarting, starts the window thread
// and waits in windowThreadStarted. The window thread opens the window at the scale
// window_scale.h gives, shows the whole area, reports windowOpened (or windowFailed, the reason
// kept by the backend), and runs its loop until backendClose asks it to end; then it calls
// windowEndPause, closes the window and ends. Its present holds the pixels (backendHold), calls
// windowPresentBegins, takes the changes (canvasTakeChanges), releases them, and looks again a
// frame later while that said it is ticking. A key goes into the queue (keyQueuePush) between
// backendHoldKeys and backendReleaseKeys, followed by windowKeysQueued. The Pause key calls
// windowTogglePause, the mouse wheel windowChangeSpeed. A lock of the backend's own uses
// thread_lock.h.
#pragma once

#include <cstdint>

#include "backend.h"

// ---- The hooks a threaded backend supplies ----

// Called by backendPresent on the program's thread, with the pixels held, for the first change
// after a frame that found none: has the window thread present within a frame. Must not block
// on the window thread.
void windowWake();

// Called on the window thread by windowTogglePause: shows title (UTF-8) as the window's title.
void windowSetTitle(const char *title);

// Milliseconds since the system started, read by backendTicks unless a test build fixes them.
uint32_t systemTicks();

// ---- The start handshake ----

// Called by backendOpen on the program's thread before it starts the window thread: keeps the
// title (windowTitle), forgets the area's changes, since the window shows it whole when it opens,
// and clears the request and the report of the last window.
void windowThreadStarting(const char *title);
// The title to create the window with, as UTF-8: backendOpen's, with the speed where it is not
// the normal one (from the command line, or the wheel in a window before); set before the window
// thread starts, then only read.
const char *windowTitle();
// Called by backendOpen once the window thread runs: returns when it has reported, true when the
// window is open, false when it failed (the thread then ends of itself, ready to be joined).
bool windowThreadStarted();
// Called by the window thread, once: the window is shown, or it could not be opened. Whatever
// the backend keeps to say why is written before windowFailed and read after windowThreadStarted.
void windowOpened();
void windowFailed();

// ---- On the window thread ----

// Called by the window thread's present with the pixels held (backendHold), before it takes the
// changes: whether it is to look again a frame later without being woken ("ticking"), which it is
// while the pixels change or when it shows everything; otherwise the next change wakes it.
bool windowPresentBegins(bool everything);

// Pause: the program's thread stops at its next drawing call and sleeps until Pause again; keys
// go on into the queue meanwhile. The title says so (windowSetTitle).
void windowTogglePause();
// The mouse wheel: the speed steps powers of two faster (steps > 0) or slower, within the pace's
// range; the drawing sees it at its next batch. The title says the speed while it is not the
// normal one.
void windowChangeSpeed(int steps);
// Called by the window thread as its window closes: the drawing runs on, for a window opened
// after it.
void windowEndPause();

// Called by the window thread with the key queue held (backendHoldKeys) once it has queued keys
// (keyQueuePush): wakes ReadKey, which waits for them.
void windowKeysQueued();
