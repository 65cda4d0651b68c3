// The Win32 backend: one window on a thread of its own, which makes every user32 and gdi32 call,
// shows the shared canvas through an 8-bit DIB with the default palette, 1 to 4 times its size,
// and turns keyboard messages into key codes; F11 and Pause are its own keys, full screen and the
// pause. Plain Win32 (kernel32, user32, gdi32), no other library; it adds no drawing of its own,
// never smooths, and it opens a real window or ends the program.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "backend.h"
#include "win32_keys.h"

namespace {

constexpr int EXIT_NO_WINDOW = 2;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
// The DPI at which Windows scales nothing (100 %).
constexpr int PLAIN_DPI = 96;
// From this scale on (200 %) the area is shown at a whole multiple; below it, at 1:1.
constexpr int MULTIPLE_FROM_DPI = 2 * PLAIN_DPI;
// The largest multiple, in a window and in full screen.
constexpr int MAX_SCALE = 4;
constexpr wchar_t PAUSED_SUFFIX[] = L" (paused)";

// Messages the program's thread posts to the window thread.
constexpr UINT WM_APP_PRESENT = WM_APP + 1;
constexpr UINT WM_APP_CLOSE = WM_APP + 2;
// The timer that presents while Windows runs a modal loop of its own (moving the window, the
// system menu), where the window thread's loop does not run.
constexpr UINT_PTR MODAL_FRAME_TIMER = 1;
constexpr UINT MODAL_FRAME_MS = UINT(FRAME_TIME / 1000000);

constexpr wchar_t WINDOW_CLASS[] = L"GraphWindow";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = 0;
// In full screen: no frame, over the whole monitor.
constexpr DWORD FULL_SCREEN_STYLE = WS_POPUP;

enum WindowState { WINDOW_STARTING, WINDOW_OPEN, WINDOW_FAILED };

// Slim reader/writer locks and condition variables: statically initialised, nothing to tear down
// when the process ends from either thread.
// drawLock guards the shared canvas's pixels (backendHold) and presentRequested.
SRWLOCK drawLock = SRWLOCK_INIT;
// The window thread will show the next change without being told, since a WM_APP_PRESENT is on
// its way or since it looks for changes once a frame while things change.
bool presentRequested;

SRWLOCK keyLock = SRWLOCK_INIT;
CONDITION_VARIABLE keyArrived = CONDITION_VARIABLE_INIT;

// Whoever changes the pace does it under paceLock and wakes paceChanged, so that a paused drawing
// wakes only then.
SRWLOCK paceLock = SRWLOCK_INIT;
CONDITION_VARIABLE paceChanged = CONDITION_VARIABLE_INIT;

SRWLOCK startLock = SRWLOCK_INIT;
CONDITION_VARIABLE startChanged = CONDITION_VARIABLE_INIT;
WindowState windowState;  // guarded by startLock
wchar_t failure[256];     // guarded by startLock

// The program's thread only.
HANDLE windowThread;
// Set once the window exists; read by the program's thread only between a successful open and
// the close, when it does not change.
HWND window;

// The window thread only.
// What the window shows, copied from the shared canvas at each present, so that a repaint needs
// no lock and the program's thread is held up only for the copy.
uint8_t shown[CANVAS_HEIGHT][CANVAS_WIDTH];
struct PaletteBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[PALETTE_SIZE];
};
PaletteBitmapInfo bitmapInfo;
CanvasChanges changes;
// The picture's scale and where it lies in the client area: at the window's own scale from the
// top left corner, or in full screen as large as the monitor holds, centred on black.
int scale = 1;
int pictureX, pictureY;
bool fullScreen;
// The window's scale and place to go back to from full screen.
int windowScale = 1;
WINDOWPLACEMENT windowPlacement;
wchar_t windowTitle[256];
HANDLE frameTimer;
bool frameArmed;
int64_t frameDue;
int64_t lastPresent;

// Functions that not every Windows version has, looked up at run time.
using SetDpiAwarenessContextFunction = BOOL(WINAPI *)(HANDLE);
using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
using SetThreadDescriptionFunction = HRESULT(WINAPI *)(HANDLE, const wchar_t *);
using TimePeriodFunction = UINT(WINAPI *)(UINT);

template <typename Function>
Function lookUp(const wchar_t *module, const char *name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
}

// The sleeps of the pacing rule and the window's frames wake within about a millisecond: on a
// high-resolution waitable timer where Windows has one (Windows 10 1803 on), otherwise on a
// plain one with the system timer at 1 ms for as long as the window is open.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HANDLE createTimer(bool &highResolution) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  highResolution = timer != nullptr;
  if (timer == nullptr) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return timer;
}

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

// Ends the process with one line naming the program and the cause: on standard error where the
// program has one (redirected, or started from a console), else in a message box, since a GUI
// program started from Explorer has nowhere else to say it.
[[noreturn]] void failToOpen(const wchar_t *cause) {
  wchar_t name[MAX_PATH];
  programName(name, MAX_PATH);
  wchar_t line[512];
  std::swprintf(line, 512, L"%ls: cannot open the graphics window: %ls\n", name, cause);
  char bytes[1024];
  const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, nullptr, nullptr);
  DWORD written = 0;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  bool said = false;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && size > 1)
    said = WriteFile(error, bytes, DWORD(size - 1), &written, nullptr) != 0;
  if (!said && AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      said = WriteConsoleW(console, line, DWORD(std::wcslen(line)), &written, nullptr) != 0;
      CloseHandle(console);
    }
    FreeConsole();
  }
  if (!said) {
    line[std::wcslen(line) - 1] = 0;
    MessageBoxW(nullptr, line, name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  std::exit(EXIT_NO_WINDOW);
}

void reportStart(WindowState state) {
  AcquireSRWLockExclusive(&startLock);
  windowState = state;
  WakeAllConditionVariable(&startChanged);
  ReleaseSRWLockExclusive(&startLock);
}

// Called by the window thread when the window cannot be opened; InitGraph says why.
DWORD reportFailure(DWORD code, const wchar_t *what) {
  AcquireSRWLockExclusive(&startLock);
  describeError(code, what, failure, sizeof failure / sizeof failure[0]);
  ReleaseSRWLockExclusive(&startLock);
  reportStart(WINDOW_FAILED);
  return 1;
}

// The monitor's DPI for the window, where Windows tells it per monitor; else the system's.
int windowDpi(HWND hwnd) {
  static const auto getDpiForWindow = lookUp<GetDpiForWindowFunction>(L"user32", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi != 0) return int(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : PLAIN_DPI;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : PLAIN_DPI;
}

// The window's outer rectangle for a drawing area of width x height at the given DPI, with its
// top left corner at the origin.
RECT outerRect(int width, int height, int dpi) {
  static const auto adjustForDpi =
      lookUp<AdjustWindowRectExForDpiFunction>(L"user32", "AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (adjustForDpi == nullptr || !adjustForDpi(&r, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, UINT(dpi)))
    AdjustWindowRectEx(&r, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
  OffsetRect(&r, -r.left, -r.top);
  return r;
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

// Below 200 % the area is shown 1:1; from 200 % on at the largest whole multiple, up to the
// monitor's own scale, whose window fits the work area, so that it is never stretched by a
// fraction and never blurred.
int chooseScale(int dpi, const RECT &work) {
  if (dpi < MULTIPLE_FROM_DPI) return 1;
  int multiple = std::min(MAX_SCALE, dpi / PLAIN_DPI);
  for (; multiple > 1; --multiple) {
    const RECT outer = outerRect(CANVAS_WIDTH * multiple, CANVAS_HEIGHT * multiple, dpi);
    if (outer.right <= work.right - work.left && outer.bottom <= work.bottom - work.top) break;
  }
  return multiple;
}

// Sizes the window for the area at the scale its monitor calls for and centres it in the work
// area, or puts its top left at corner when one is given.
void placeWindow(HWND hwnd, const POINT *corner) {
  const int dpi = windowDpi(hwnd);
  const RECT work = workArea(hwnd);
  scale = chooseScale(dpi, work);
  const RECT outer = outerRect(CANVAS_WIDTH * scale, CANVAS_HEIGHT * scale, dpi);
  POINT at;
  if (corner != nullptr) {
    at = *corner;
  } else {
    at.x = work.left + (work.right - work.left - outer.right) / 2;
    at.y = work.top + (work.bottom - work.top - outer.bottom) / 2;
    if (at.x < work.left) at.x = work.left;
    if (at.y < work.top) at.y = work.top;
  }
  SetWindowPos(hwnd, nullptr, at.x, at.y, outer.right, outer.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts rows y1 .. y2, columns x1 .. x2 of what is shown on the screen. The rows are handed over
// as a top-down DIB of their own, so that the source rectangle always starts at its first row.
void blit(HDC dc, int x1, int y1, int x2, int y2) {
  const int width = x2 - x1 + 1, height = y2 - y1 + 1;
  bitmapInfo.header.biHeight = -height;
  const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(&bitmapInfo);
  const int x = pictureX + x1 * scale, y = pictureY + y1 * scale;
  if (scale == 1)
    SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(height), x1, 0, 0, UINT(height), &shown[y1][0],
                      info, DIB_RGB_COLORS);
  else
    StretchDIBits(dc, x, y, width * scale, height * scale, x1, 0, width, height, &shown[y1][0],
                  info, DIB_RGB_COLORS, SRCCOPY);
}

void prepareDc(HDC dc) {
  // Whole multiples only: each pixel becomes a square of scale x scale, no pixel is blended.
  if (scale != 1) SetStretchBltMode(dc, COLORONCOLOR);
}

void armFrame(int64_t due) {
  if (frameArmed && frameDue <= due) return;
  frameArmed = true;
  frameDue = due;
  LARGE_INTEGER relative;
  const int64_t wait = due - backendNow();
  relative.QuadPart = wait > 0 ? -(wait / 100 + 1) : -1;
  SetWaitableTimer(frameTimer, &relative, 0, nullptr, nullptr, FALSE);
}

// Shows what changed since the last present: the changed tiles are copied out of the shared canvas
// under its lock, and put on the screen after it. While the pixels change, the thread looks again
// a frame later of its own accord, so that an animation costs one timed wake-up a frame and no
// message; once a frame finds nothing new, the next change posts one.
void present(HWND hwnd) {
  frameArmed = false;
  lastPresent = backendNow();
  AcquireSRWLockExclusive(&drawLock);
  Canvas &canvas = sharedCanvas();
  const bool ticking = canvas.changed;
  presentRequested = ticking;
  canvasTakeChanges(canvas, changes);
  for (int i = 0; i < changes.runCount; ++i) {
    const DirtyRect r = tileRunRect(changes.runs[i]);
    for (int y = r.y1; y <= r.y2; ++y)
      std::memcpy(&shown[y][r.x1], &canvas.pixels[y][r.x1], size_t(r.x2 - r.x1 + 1));
  }
  ReleaseSRWLockExclusive(&drawLock);
  if (changes.rectCount > 0) {
    HDC dc = GetDC(hwnd);
    if (dc != nullptr) {
      prepareDc(dc);
      for (int i = 0; i < changes.rectCount; ++i) {
        const DirtyRect &r = changes.rects[i];
        blit(dc, r.x1, r.y1, r.x2, r.y2);
      }
      ReleaseDC(hwnd, dc);
    }
  }
  if (ticking) armFrame(lastPresent + FRAME_TIME);
}

// A present asked for: now, when a frame has gone by since the last one, else at the frame's end.
void requestPresent(HWND hwnd) {
  const int64_t due = lastPresent + FRAME_TIME;
  if (backendNow() >= due)
    present(hwnd);
  else
    armFrame(due);
}

// Repaints what Windows asks for from what is shown, and in full screen the black around it.
void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc == nullptr) return;
  const RECT &r = ps.rcPaint;
  if (fullScreen) {
    SaveDC(dc);
    ExcludeClipRect(dc, pictureX, pictureY, pictureX + CANVAS_WIDTH * scale,
                    pictureY + CANVAS_HEIGHT * scale);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, -1);
  }
  const int x1 = std::max(0, int(r.left - pictureX) / scale);
  const int y1 = std::max(0, int(r.top - pictureY) / scale);
  const int x2 = std::min(CANVAS_WIDTH - 1, int(r.right - 1 - pictureX) / scale);
  const int y2 = std::min(CANVAS_HEIGHT - 1, int(r.bottom - 1 - pictureY) / scale);
  if (r.right > pictureX && r.bottom > pictureY && x1 <= x2 && y1 <= y2) {
    prepareDc(dc);
    blit(dc, x1, y1, x2, y2);
  }
  EndPaint(hwnd, &ps);
}

// F11: a window without a frame over the whole monitor, the picture at the largest multiple that
// fits, centred on black; F11 again: the window back at its size and place.
void toggleFullScreen(HWND hwnd) {
  if (fullScreen) {
    fullScreen = false;
    scale = windowScale;
    pictureX = pictureY = 0;
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(WINDOW_STYLE | WS_VISIBLE));
    SetWindowPlacement(hwnd, &windowPlacement);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    windowPlacement.length = sizeof windowPlacement;
    if (!GetWindowPlacement(hwnd, &windowPlacement) ||
        !GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
      return;
    const RECT &m = monitor.rcMonitor;
    const int width = m.right - m.left, height = m.bottom - m.top;
    fullScreen = true;
    windowScale = scale;
    scale = std::max(1, std::min({MAX_SCALE, width / CANVAS_WIDTH, height / CANVAS_HEIGHT}));
    pictureX = std::max(0, (width - CANVAS_WIDTH * scale) / 2);
    pictureY = std::max(0, (height - CANVAS_HEIGHT * scale) / 2);
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(FULL_SCREEN_STYLE | WS_VISIBLE));
    SetWindowPos(hwnd, HWND_TOP, m.left, m.top, width, height,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Pause: the program's thread stops at its next drawing call and sleeps until Pause again; keys
// go on into the queue meanwhile. The title says so.
void togglePause(HWND hwnd) {
  AcquireSRWLockExclusive(&paceLock);
  const bool pause = !pacePaused();
  paceSetPaused(pause);
  WakeAllConditionVariable(&paceChanged);
  ReleaseSRWLockExclusive(&paceLock);
  wchar_t title[sizeof windowTitle / sizeof windowTitle[0] + 16];
  std::swprintf(title, sizeof title / sizeof title[0], L"%ls%ls", windowTitle,
                pause ? PAUSED_SUFFIX : L"");
  SetWindowTextW(hwnd, title);
}

// A closed window leaves the drawing running, for a window opened after it.
void endPause() {
  AcquireSRWLockExclusive(&paceLock);
  paceSetPaused(false);
  WakeAllConditionVariable(&paceChanged);
  ReleaseSRWLockExclusive(&paceLock);
}

void queueKey(const uint8_t *codes, int count) {
  if (count <= 0) return;
  AcquireSRWLockExclusive(&keyLock);
  keyQueuePush(sharedKeys(), codes, count);
  WakeConditionVariable(&keyArrived);
  ReleaseSRWLockExclusive(&keyLock);
}

// The modifiers held when the message was sent (GetKeyState follows the message queue).
int heldModifiers() {
  int modifiers = 0;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= MODIFIER_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= MODIFIER_CTRL;
  if (GetKeyState(VK_MENU) < 0) modifiers |= MODIFIER_ALT;
  return modifiers;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Never on to DefWindowProc: F10 and Alt would enter menu mode there, and Alt+F4, which
      // gives its codes here, would be turned into a second close request.
      const bool repeated = (lParam & (LPARAM(1) << 30)) != 0;
      if (wParam == VK_F11 && !repeated) toggleFullScreen(hwnd);
      if (wParam == VK_PAUSE && !repeated) togglePause(hwnd);
      const TranslatedKeys keys = translateWin32Key(unsigned(wParam), heldModifiers());
      for (int i = 0; i < keys.count; ++i) queueKey(keys.keys[i].codes, keys.keys[i].count);
      return 0;
    }
    case WM_SYSKEYUP:
      // Releasing Alt or F10 would put the window into menu mode, with no menu to show.
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR: {
      // An Alt+character left to DefWindowProc would beep for a menu the window does not have.
      const TranslatedKeys keys = translateWin32Char(unsigned(wParam), heldModifiers());
      for (int i = 0; i < keys.count; ++i) queueKey(keys.keys[i].codes, keys.keys[i].count);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Menu mode from the keyboard has no menu bar to go to.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_CLOSE: {
      // The close box, the window menu's Close and Alt+F4 ask to close; the program decides,
      // and to it the request is a key.
      const uint8_t codes[2] = {0, CLOSE_REQUEST_CODE};
      queueKey(codes, 2);
      return 0;
    }
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // WM_PAINT covers every pixel of the client area.
      return 1;
    case WM_APP_PRESENT:
      requestPresent(hwnd);
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      SetTimer(hwnd, MODAL_FRAME_TIMER, MODAL_FRAME_MS, nullptr);
      break;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      KillTimer(hwnd, MODAL_FRAME_TIMER);
      break;
    case WM_TIMER:
      if (wParam == MODAL_FRAME_TIMER) {
        if (frameArmed && backendNow() >= frameDue) present(hwnd);
        return 0;
      }
      break;
    case 0x02E0: {  // WM_DPICHANGED: moved to a monitor of another scale
      // Full screen stays on its monitor; the window takes its scale when it comes back.
      if (fullScreen) return 0;
      const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
      const POINT corner{suggested->left, suggested->top};
      placeWindow(hwnd, &corner);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_APP_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The window thread's loop: sleeps until a message or a due frame, so an idle window costs
// nothing. Returns when the window is gone.
void runWindow(HWND hwnd) {
  MSG msg;
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(frameArmed ? 1 : 0, &frameTimer, INFINITE,
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 && frameArmed) present(hwnd);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

bool registerClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProcedure;
  wc.hInstance = instance;
  // The executable's own icon, where it carries one as resource 1.
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (wc.hIcon == nullptr)
    wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));    // IDI_APPLICATION
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = WINDOW_CLASS;
  registered = RegisterClassExW(&wc) != 0;
  return registered;
}

DWORD WINAPI windowMain(void *title) {
  // Named, so that a look at the process (a debugger, Process Explorer) tells it from the
  // program's thread.
  static const auto describe =
      lookUp<SetThreadDescriptionFunction>(L"kernel32", "SetThreadDescription");
  if (describe != nullptr) describe(GetCurrentThread(), L"window");
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerClass(instance)) return reportFailure(GetLastError(), L"RegisterClassEx");
  bool highResolution = false;
  frameTimer = createTimer(highResolution);
  if (frameTimer == nullptr) return reportFailure(GetLastError(), L"CreateWaitableTimerEx");
  if (MultiByteToWideChar(CP_UTF8, 0, static_cast<const char *>(title), -1, windowTitle,
                          sizeof windowTitle / sizeof windowTitle[0]) == 0)
    windowTitle[0] = 0;
  fullScreen = false;
  pictureX = pictureY = 0;
  // Created hidden at 1:1, then sized for its monitor's scale and centred before it is shown.
  const RECT outer = outerRect(CANVAS_WIDTH, CANVAS_HEIGHT, PLAIN_DPI);
  HWND hwnd = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, windowTitle, WINDOW_STYLE,
                              CW_USEDEFAULT, CW_USEDEFAULT, outer.right, outer.bottom, nullptr,
                              nullptr, instance, nullptr);
  if (hwnd == nullptr) {
    const DWORD code = GetLastError();
    CloseHandle(frameTimer);
    return reportFailure(code, L"CreateWindowEx");
  }
  placeWindow(hwnd, nullptr);
  frameArmed = false;
  lastPresent = backendNow();
  // The whole area, black as InitGraph left it, is what the window shows first.
  AcquireSRWLockExclusive(&drawLock);
  std::memcpy(shown, sharedCanvas().pixels, sizeof shown);
  canvasForgetChanges(sharedCanvas());
  presentRequested = false;
  ReleaseSRWLockExclusive(&drawLock);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  GdiFlush();
  window = hwnd;
  reportStart(WINDOW_OPEN);
  runWindow(hwnd);
  endPause();
  window = nullptr;
  CloseHandle(frameTimer);
  frameTimer = nullptr;
  return 0;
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

// On a thread of its own the shared rule's frame ahead is enough.
const int64_t BACKEND_SLEEP_AHEAD = 0;

void backendOpen(const char *title) {
  becomeDpiAware();
  const PaletteBitmapInfo empty{};
  bitmapInfo = empty;
  bitmapInfo.header.biSize = sizeof bitmapInfo.header;
  bitmapInfo.header.biWidth = CANVAS_WIDTH;
  bitmapInfo.header.biPlanes = 1;
  bitmapInfo.header.biBitCount = 8;
  bitmapInfo.header.biCompression = BI_RGB;
  bitmapInfo.header.biClrUsed = PALETTE_SIZE;
  const Rgb *palette = defaultPalette();
  for (int i = 0; i < PALETTE_SIZE; ++i)
    bitmapInfo.colors[i] = RGBQUAD{palette[i].b, palette[i].g, palette[i].r, 0};
  bool highResolution = false;
  if (sleepTimer == nullptr) sleepTimer = createTimer(highResolution);
  systemTimerFine = !highResolution;
  if (systemTimerFine) fineSystemTimer();

  windowState = WINDOW_STARTING;
  windowThread = CreateThread(nullptr, 0, windowMain, const_cast<char *>(title), 0, nullptr);
  if (windowThread == nullptr) {
    wchar_t cause[256];
    describeError(GetLastError(), L"CreateThread", cause, 256);
    failToOpen(cause);
  }
  AcquireSRWLockExclusive(&startLock);
  while (windowState == WINDOW_STARTING)
    SleepConditionVariableSRW(&startChanged, &startLock, INFINITE, 0);
  const bool opened = windowState == WINDOW_OPEN;
  ReleaseSRWLockExclusive(&startLock);
  if (opened) return;
  WaitForSingleObject(windowThread, INFINITE);
  CloseHandle(windowThread);
  windowThread = nullptr;
  if (systemTimerFine) coarseSystemTimer();
  failToOpen(failure);
}

void backendClose() {
  PostMessageW(window, WM_APP_CLOSE, 0, 0);
  WaitForSingleObject(windowThread, INFINITE);
  CloseHandle(windowThread);
  windowThread = nullptr;
  if (systemTimerFine) coarseSystemTimer();
}

void backendHold() {
  AcquireSRWLockExclusive(&drawLock);
}

void backendRelease() {
  ReleaseSRWLockExclusive(&drawLock);
}

void backendHoldKeys() {
  AcquireSRWLockExclusive(&keyLock);
}

void backendReleaseKeys() {
  ReleaseSRWLockExclusive(&keyLock);
}

// Tells the window thread of the first change after a frame that found none; while changes go
// on, it looks for them itself once a frame (present's ticking).
void backendPresent() {
  if (presentRequested || !sharedCanvas().changed) return;
  presentRequested = true;
  PostMessageW(window, WM_APP_PRESENT, 0, 0);
}

void backendWaitForKey() {
  SleepConditionVariableSRW(&keyArrived, &keyLock, INFINITE, 0);
}

void backendWaitForPace() {
  AcquireSRWLockExclusive(&paceLock);
  while (paceHeld()) SleepConditionVariableSRW(&paceChanged, &paceLock, INFINITE, 0);
  ReleaseSRWLockExclusive(&paceLock);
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

// Windows' own milliseconds since the system started, as the 32-bit count programs have always
// read. A test build may fix it, and so the programs' seed, through the environment.
uint32_t backendTicks() {
#ifdef TICKS_FROM_ENVIRONMENT
  if (const char *fixed = std::getenv(TICKS_FROM_ENVIRONMENT))
    return uint32_t(std::strtoul(fixed, nullptr, 10));
#endif
  return uint32_t(GetTickCount64());
}
