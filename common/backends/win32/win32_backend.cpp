// The Win32 backend: one window on a thread of its own, which makes every user32 and gdi32 call,
// shows the shared canvas through an 8-bit DIB with the default palette, 1 to 4 times its size,
// and turns keyboard messages into key codes; F11 and Pause are its own keys, full screen and the
// pause. Plain Win32 (kernel32, user32, gdi32), no other library; it adds no drawing of its own,
// never smooths, and it opens a real window or ends the program. Its locks, pause and present
// request are the shared half's (window_thread.h); the calls that touch no window, the clock
// among them, are win32_system.cpp's.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backend.h"
#include "win32_keys.h"
#include "win32_system.h"
#include "window_scale.h"
#include "window_thread.h"

namespace {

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

// Why the window could not be opened: written by the window thread before windowFailed, read by
// backendOpen after windowThreadStarted.
wchar_t failure[256];

// The program's thread only.
HANDLE windowThread;

// Written by the window thread before windowOpened and after its loop; read by the program's
// thread only between a successful open and the close, when it does not change.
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
HANDLE frameTimer;
bool frameArmed;
int64_t frameDue;
int64_t lastPresent;
// Parts of a wheel notch turned so far: a fine-grained wheel sends them until they make one.
int wheelTurned;

// Called by the window thread when the window cannot be opened; InitGraph says why.
DWORD reportFailure(DWORD code, const wchar_t *what) {
  describeError(code, what, failure, sizeof failure / sizeof failure[0]);
  windowFailed();
  return 1;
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

// Sizes the window for the area at the scale its monitor calls for and centres it in the work
// area, or puts its top left at corner when one is given.
void placeWindow(HWND hwnd, const POINT *corner) {
  const int dpi = windowDpi(hwnd);
  const RECT work = workArea(hwnd);
  // Below 200 % the area is shown 1:1; from 200 % on at the largest whole multiple, up to the
  // monitor's own scale, whose window fits the work area. The frame does not grow with the area.
  const RECT frame = outerRect(CANVAS_WIDTH, CANVAS_HEIGHT, dpi);
  scale =
      fittingScale(win32WantedScale(dpi), frame.right - CANVAS_WIDTH, frame.bottom - CANVAS_HEIGHT,
                   work.right - work.left, work.bottom - work.top);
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
  backendHold();
  Canvas &canvas = sharedCanvas();
  const bool ticking = windowPresentBegins(false);
  canvasTakeChanges(canvas, changes);
  for (int i = 0; i < changes.runCount; ++i) {
    const DirtyRect r = tileRunRect(changes.runs[i]);
    for (int y = r.y1; y <= r.y2; ++y)
      std::memcpy(&shown[y][r.x1], &canvas.pixels[y][r.x1], size_t(r.x2 - r.x1 + 1));
  }
  backendRelease();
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
    const PicturePlace place = fitPicture(width, height);
    scale = place.scale;
    pictureX = place.x;
    pictureY = place.y;
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(FULL_SCREEN_STYLE | WS_VISIBLE));
    SetWindowPos(hwnd, HWND_TOP, m.left, m.top, width, height,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void queueKey(const uint8_t *codes, int count) {
  if (count <= 0) return;
  backendHoldKeys();
  keyQueuePush(sharedKeys(), codes, count);
  windowKeysQueued();
  backendReleaseKeys();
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
      if (wParam == VK_PAUSE && !repeated) windowTogglePause();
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
    case WM_MOUSEWHEEL: {
      // Away from the user, a notch at a time: faster.
      wheelTurned += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = wheelTurned / WHEEL_DELTA;
      wheelTurned -= notches * WHEEL_DELTA;
      if (notches != 0) windowChangeSpeed(notches);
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

DWORD WINAPI windowMain(void *) {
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
  wchar_t title[256];
  wideText(windowTitle(), title, sizeof title / sizeof title[0]);
  fullScreen = false;
  pictureX = pictureY = 0;
  // Created hidden at 1:1, then sized for its monitor's scale and centred before it is shown.
  const RECT outer = outerRect(CANVAS_WIDTH, CANVAS_HEIGHT, DOTS_PER_INCH_AT_SCALE_1);
  HWND hwnd = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, title, WINDOW_STYLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.right, outer.bottom, nullptr, nullptr, instance,
                              nullptr);
  if (hwnd == nullptr) {
    const DWORD code = GetLastError();
    CloseHandle(frameTimer);
    return reportFailure(code, L"CreateWindowEx");
  }
  placeWindow(hwnd, nullptr);
  frameArmed = false;
  lastPresent = backendNow();
  // The whole area, black as InitGraph left it, is what the window shows first.
  backendHold();
  std::memcpy(shown, sharedCanvas().pixels, sizeof shown);
  canvasForgetChanges(sharedCanvas());
  backendRelease();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  if (opensFullScreen()) toggleFullScreen(hwnd);
  UpdateWindow(hwnd);
  GdiFlush();
  window = hwnd;
  windowOpened();
  runWindow(hwnd);
  windowEndPause();
  window = nullptr;
  CloseHandle(frameTimer);
  frameTimer = nullptr;
  return 0;
}

}  // namespace

void windowWake() {
  PostMessageW(window, WM_APP_PRESENT, 0, 0);
}

void windowSetTitle(const char *title) {
  wchar_t wide[512];
  wideText(title, wide, sizeof wide / sizeof wide[0]);
  SetWindowTextW(window, wide);
}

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
  openTimers();
  windowThreadStarting(title);
  windowThread = CreateThread(nullptr, 0, windowMain, nullptr, 0, nullptr);
  if (windowThread == nullptr) {
    wchar_t cause[256];
    describeError(GetLastError(), L"CreateThread", cause, 256);
    failToOpen(cause);
  }
  if (windowThreadStarted()) return;
  WaitForSingleObject(windowThread, INFINITE);
  CloseHandle(windowThread);
  windowThread = nullptr;
  closeTimers();
  failToOpen(failure);
}

void backendClose() {
  PostMessageW(window, WM_APP_CLOSE, 0, 0);
  WaitForSingleObject(windowThread, INFINITE);
  CloseHandle(windowThread);
  windowThread = nullptr;
  closeTimers();
}

// Windows' own milliseconds since the system started, as the 32-bit count programs have always
// read.
uint32_t systemTicks() {
  return uint32_t(GetTickCount64());
}
