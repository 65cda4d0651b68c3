// The Win32 calls of the window backend that do not touch its window: the clock and the timers
// the pacing rule sleeps on, the system's text for an error, the one line a window that cannot
// open leaves, DPI awareness and the monitor's DPI and work area, and functions that not every
// Windows version has. It makes, moves and draws no window.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

// Functions that not every Windows version has, looked up at run time.
using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
using SetThreadDescriptionFunction = HRESULT(WINAPI *)(HANDLE, const wchar_t *);

template <typename Function>
Function lookUp(const wchar_t *module, const char *name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
}

// A waitable timer that wakes within about a millisecond where Windows has such (highResolution
// then true); null where none can be made.
HANDLE createTimer(bool &highResolution);

// Called by backendOpen and, once the window thread has ended, by backendClose: the pacing
// rule's timer, and the system timer at 1 ms for as long as the window is open where there is no
// high-resolution timer.
void openTimers();
void closeTimers();

// The system's text for an error code, on one line without its closing full stop, after what.
void describeError(DWORD code, const wchar_t *what, wchar_t *text, size_t size);

// Ends the process with one line naming the program and the cause: on standard error where the
// program has one (redirected, or started from a console), else in a message box.
[[noreturn]] void failToOpen(const wchar_t *cause);

// Asks for per-monitor DPI awareness, so that Windows never stretches the window's pixels.
void becomeDpiAware();

// The monitor's DPI for a window, where Windows tells it per monitor; else the system's.
int windowDpi(HWND hwnd);

// The work area (the screen less the taskbar) of the monitor a window is on, or of the primary
// one before there is a window (hwnd null).
RECT workArea(HWND hwnd);

// UTF-8 text as UTF-16, cut to size characters with its end; empty where it is no UTF-8.
void wideText(const char *text, wchar_t *wide, size_t size);
