// The Win32 calls of the window backend that do not touch its window (win32_system.h), and
// backendNow and backendSleepUntil: the clock and the timers of the pacing rule.
#include "win32_system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "backend.h"
#include "window_scale.h"

namespace {

constexpr int EXIT_NO_WINDOW = 2;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;

using SetDpiAwarenessContextFunction = BOOL(WINAPI *)(HANDLE);
using TimePeriodFunction = UINT(WINAPI *)(UINT);

// The sleeps of the pacing rule and the window's frames wake within about a millisecond: on a
// high-resolution waitable timer where Windows has one (Windows 10 1803 on), otherwise on a
// plain one with the system timer at 1 ms for as long as the window is open.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// winmm is loaded only where the timers need it, so that the executables import nothing else
// where they do not.
HMODULE timerLibrary;
TimePeriodFunction endTimePeriod;

void fineSystemTimer() {
  if (timerLibrary == nullptr) timerLibrary = LoadLibraryW(L"winmm.dll");
  if (timerLibrary == nullptr) return;
  auto begin = reinterpret_cast<TimePeriodFunction>(
      reinterpret_cast<void *>(GetProcAddress(timerLibrary, "timeBeginPeriod")));
  endTimePeriod = reinterpret_cast<TimePeriodFunction>(
      reinterpret_cast<void *>(GetProcAddress(timerLibrary, "timeEndPeriod")));
  if (begin == nullptr || endTimePeriod == nullptr || begin(1) != 0) endTimePeriod = nullptr;
}

void coarseSystemTimer() {
  if (endTimePeriod != nullptr) endTimePeriod(1);
  endTimePeriod = nullptr;
}

// The program's name as a person typed it: the executable's file name without ".exe".
void programName(wchar_t *name, size_t size) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t *base = path;
  for (DWORD i = 0; i < length && i < MAX_PATH; ++i)
    if (path[i] == L'\\' || path[i] == L'/') base = path + i + 1;
  if (length == 0 || length >= MAX_PATH) base = L"program";
  std::swprintf(name, size, L"%ls", base);
  const size_t n = std::wcslen(name);
  if (n > 4 && _wcsicmp(name + n - 4, L".exe") == 0) name[n - 4] = 0;
}

HANDLE sleepTimer;
bool systemTimerFine;

// Waits on timer until moment on backendNow's clock; at once when it has passed.
void waitUntil(HANDLE timer, int64_t moment) {
  const int64_t wait = moment - backendNow();
  if (wait <= 0) return;
  LARGE_INTEGER relative;
  relative.QuadPart = -(wait / 100 + 1);  // in 100 ns steps, negative: relative to now
  if (timer == nullptr || !SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE)) {
    Sleep(DWORD(wait / 1000000 + 1));
    return;
  }
  WaitForSingleObject(timer, INFINITE);
}

}  // namespace

HANDLE createTimer(bool &highResolution) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  highResolution = timer != nullptr;
  if (timer == nullptr) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return timer;
}

void openTimers() {
  bool highResolution = false;
  if (sleepTimer == nullptr) sleepTimer = createTimer(highResolution);
  systemTimerFine = !highResolution;
  if (systemTimerFine) fineSystemTimer();
}

void closeTimers() {
  if (systemTimerFine) coarseSystemTimer();
}

// The system's text for an error code, on one line without its closing full stop.
void describeError(DWORD code, const wchar_t *what, wchar_t *text, size_t size) {
  wchar_t message[200];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, message, 200, nullptr);
  while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n' ||
                        message[length - 1] == L' ' || message[length - 1] == L'.'))
    --length;
  message[length] = 0;
  for (DWORD i = 0; i < length; ++i)
    if (message[i] == L'\r' || message[i] == L'\n') message[i] = L' ';
  if (length > 0)
    std::swprintf(text, size, L"%ls: %ls (error %lu)", what, message, code);
  else
    std::swprintf(text, size, L"%ls: error %lu", what, code);
}

namespace {

// Says text (UTF-8 lines) where the person who started the program sees it: on the standard
// handle where the program has one (redirected, or started from a Unix shell under Wine); else
// in the console it was started from; else, since a GUI program started from Explorer has
// nowhere else to say it, in a message box. A console's prompt has come back by then, as cmd
// does not wait for a GUI program: the text appears after it.
void sayText(const char *text, bool mistake) {
  DWORD written = 0;
  HANDLE standard = GetStdHandle(mistake ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  const DWORD size = DWORD(std::strlen(text));
  if (standard != nullptr && standard != INVALID_HANDLE_VALUE &&
      WriteFile(standard, text, size, &written, nullptr))
    return;
  static wchar_t wide[8192];
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, int(sizeof wide / sizeof wide[0])) == 0)
    return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    bool said = false;
    if (console != INVALID_HANDLE_VALUE) {
      said = WriteConsoleW(console, wide, DWORD(std::wcslen(wide)), &written, nullptr) != 0;
      CloseHandle(console);
    }
    FreeConsole();
    if (said) return;
  }
  wchar_t name[MAX_PATH];
  programName(name, MAX_PATH);
  size_t length = std::wcslen(wide);
  while (length > 0 && wide[length - 1] == L'\n') wide[--length] = 0;
  MessageBoxW(nullptr, wide, name,
              MB_OK | MB_SETFOREGROUND | (mistake ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

// Ends the process with one line naming the program and the cause (sayText).
[[noreturn]] void failToOpen(const wchar_t *cause) {
  wchar_t name[MAX_PATH];
  programName(name, MAX_PATH);
  wchar_t line[512];
  std::swprintf(line, 512, L"%ls: cannot open the graphics window: %ls\n", name, cause);
  char bytes[1024];
  if (WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, nullptr, nullptr) > 1)
    sayText(bytes, true);
  std::exit(EXIT_NO_WINDOW);
}

void backendSay(const char *text, bool mistake) {
  sayText(text, mistake);
}

// Asks for per-monitor DPI awareness, so that Windows never stretches the window's pixels; where
// the executable's manifest declares it already, Windows refuses this, which is as good.
void becomeDpiAware() {
  static const auto setContext =
      lookUp<SetDpiAwarenessContextFunction>(L"user32", "SetProcessDpiAwarenessContext");
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the first per-monitor awareness.
  if (setContext != nullptr && (setContext(reinterpret_cast<HANDLE>(intptr_t(-4))) ||
                                setContext(reinterpret_cast<HANDLE>(intptr_t(-3)))))
    return;
  SetProcessDPIAware();
}

// The monitor's DPI for the window, where Windows tells it per monitor; else the system's.
int windowDpi(HWND hwnd) {
  static const auto getDpiForWindow = lookUp<GetDpiForWindowFunction>(L"user32", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi != 0) return int(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : DOTS_PER_INCH_AT_SCALE_1;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : DOTS_PER_INCH_AT_SCALE_1;
}

// The work area (the screen less the taskbar) of the monitor the window is on, or of the primary
// one before there is a window.
RECT workArea(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = hwnd != nullptr ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY)
                                     : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

void wideText(const char *text, wchar_t *wide, size_t size) {
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, int(size)) == 0) wide[0] = 0;
}

// The performance counter in nanoseconds.
int64_t backendNow() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t seconds = now.QuadPart / frequency;
  const int64_t rest = now.QuadPart % frequency;
  return seconds * NANOSECONDS_PER_SECOND + rest * NANOSECONDS_PER_SECOND / frequency;
}

void backendSleepUntil(int64_t moment) {
  if (sleepTimer == nullptr) {
    bool highResolution = false;
    sleepTimer = createTimer(highResolution);
  }
  waitUntil(sleepTimer, moment);
}
