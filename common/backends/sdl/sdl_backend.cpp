// The SDL2 window backend: one window on a thread of its own, which makes every SDL call, shows
// the shared drawing area through the palette, 1 to 4 times its size, and turns events into key
// codes; F11 and Pause are its own keys, full screen and the pause. On X11 it draws into SDL's
// window surface, on Wayland into a texture at the window's size in pixels. It adds no drawing of
// its own, never smooths, and it opens a real window or ends the program: it never runs
// off-screen. Its locks, pause and present request are the shared half's (window_thread.h), its
// Xlib is x11.cpp's, the conversion to the surface sdl_picture.cpp's.
#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "sdl_keys.h"
#include "sdl_picture.h"
#include "thread_lock.h"
#include "window_scale.h"
#include "window_thread.h"
#include "x11.h"

namespace {

// The window is presented at most once a display frame.
constexpr Uint32 FRAME_MS = Uint32(FRAME_TIME / 1000000);
constexpr int EXIT_NO_WINDOW = 2;

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;

// What the window thread is told through SDL's event queue.
enum WakeReason { WAKE_PRESENT = 1, WAKE_CLOSE = 2 };

// Why the window could not be opened: written by the window thread before windowFailed, read by
// backendOpen after windowThreadStarted.
char failure[256];

// CloseGraph's wake-up has left SDL_PushEvent; the window thread waits for it before SDL_Quit.
ThreadLock closeLock;
ThreadCondition closeChanged;
bool closeWoken;  // guarded by closeLock

// The program's thread only.
pthread_t windowThread;

// The window thread only.
SDL_Window *window;
// Where the picture is drawn: SDL's window surface on X11; elsewhere a surface of our own at the
// window's size in pixels, copied into a texture and shown through a renderer, since SDL's window
// surface there has the window's size in the compositor's units, which it scales up.
SDL_Surface *surface;
SDL_Renderer *renderer;
SDL_Texture *texture;
// Where the area lies on the surface, and at what scale: as large as the surface holds, centred.
PicturePlace picture{1, 0, 0};
Uint32 mappedPalette[PALETTE_SIZE];
CanvasChanges changes;
SdlKeyState keyState;

// SDL_QUIT, which with SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE off and SDL's signal handlers off SDL
// sends only when the Wayland connection breaks (Xlib reports a broken X connection through
// its own handler first). The compositor's name, as the client library looks for it.
[[noreturn]] void quitEvent() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  endForLostDisplay(name != nullptr && *name != 0 ? name : "wayland-0");
}

// Called by the window thread when the window cannot be opened; InitGraph prints the reason, or
// what failed where SDL left no reason.
void *reportFailure(const char *reason, const char *step) {
  restoreX11ErrorHandler();
  std::snprintf(failure, sizeof failure, "%s", *reason != 0 ? reason : step);
  windowFailed();
  return nullptr;
}

// x11 first; Wayland only when a compositor is named, since its client library complains on
// standard error when it finds none. SDL_VIDEODRIVER in the environment still wins.
const char *videoDrivers() {
  return std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11";
}

// The X display and window under the SDL window; false where SDL runs on anything but X11.
bool x11Window(Display *&display, Window &xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// The scale the window opens at, on X11: the desktop's, as far as the window with its frame fits
// in its screen's work area; 1 elsewhere (a Wayland compositor scales its windows itself).
int openingScale() {
  Display *display;
  Window xwindow;
  if (!x11Window(display, xwindow)) return 1;
  const int scale = x11DesktopScale(display);
  SDL_Rect workArea;
  if (scale == 1 || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &workArea) != 0)
    return 1;
  const X11Frame frame = x11ExpectedFrame(display, xwindow);
  return fittingScale(scale, int(frame.left + frame.right), int(frame.top + frame.bottom),
                      workArea.w, workArea.h);
}

bool x11Driver() {
  const char *name = SDL_GetCurrentVideoDriver();
  return name != nullptr && std::strcmp(name, "x11") == 0;
}

bool offScreenDriver(const char *name) {
  return name == nullptr || std::strcmp(name, "dummy") == 0 ||
         std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "evdev") == 0;
}

// In a window that is the scale it was opened at, in full screen the screen's.
void placePicture() {
  picture = fitPicture(surface->w, surface->h);
}

// The size of what the picture is drawn into: the window's surface on X11, its pixels elsewhere.
void drawableSize(int &width, int &height) {
  if (renderer != nullptr)
    SDL_GetRendererOutputSize(renderer, &width, &height);
  else
    SDL_GetWindowSize(window, &width, &height);
}

void dropTexture() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (surface != nullptr) SDL_FreeSurface(surface);
  texture = nullptr;
  surface = nullptr;
}

// Where there is a renderer, the surface and the texture it is copied into, at the size given.
bool makeTexture(int width, int height) {
  dropTexture();
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                              height);
  if (texture == nullptr) return false;
  surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface != nullptr) return true;
  dropTexture();
  return false;
}

bool fetchSurface() {
  if (renderer != nullptr) {
    int width = 0, height = 0;
    drawableSize(width, height);
    if (!makeTexture(width, height)) return false;
  } else {
    surface = SDL_GetWindowSurface(window);
  }
  if (surface == nullptr) return false;
  const Rgb *palette = defaultPalette();
  for (int i = 0; i < PALETTE_SIZE; ++i)
    mappedPalette[i] = SDL_MapRGB(surface->format, palette[i].r, palette[i].g, palette[i].b);
  placePicture();
  return true;
}

// Hands the window system the rectangles of the surface that changed. Through a renderer the
// whole texture is drawn again, since what a back buffer held before is undefined after a
// present.
bool show(const SDL_Rect *rects, int count) {
  if (renderer == nullptr) return SDL_UpdateWindowSurfaceRects(window, rects, count) == 0;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect &r = rects[i];
    const uint8_t *from = static_cast<const uint8_t *>(surface->pixels) + r.y * surface->pitch +
                          r.x * surface->format->BytesPerPixel;
    if (SDL_UpdateTexture(texture, &r, from, surface->pitch) != 0) return false;
  }
  if (SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(renderer);
  return true;
}

// Shows what changed, or everything after an expose; a surface gone stale is fetched again.
// Only the tiles that drawing calls wrote into are converted, and the window system is handed a
// few rectangles around them. Returns false when the window had no usable surface; sets ticking
// when the thread is to look for changes again a frame later without being woken.
bool present(bool everything, bool &ticking) {
  int width = 0, height = 0;
  drawableSize(width, height);
  if (surface == nullptr || surface->w != width || surface->h != height) {
    if (!fetchSurface()) return false;
    everything = true;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // In full screen, or where a window manager made the window larger, the picture has a black
  // border.
  if (everything &&
      (surface->w > CANVAS_WIDTH * picture.scale || surface->h > CANVAS_HEIGHT * picture.scale))
    SDL_FillRect(surface, nullptr, mappedPalette[0]);
  SDL_Rect rects[MAX_PRESENT_RECTS];
  int count = 0;
  backendHold();
  Canvas &area = sharedCanvas();
  // While the pixels change, the thread looks again a frame later of its own accord, so that an
  // animation costs one timed wake-up a frame and no wake-up event; once a frame finds nothing
  // new, the next change wakes it.
  ticking = windowPresentBegins(everything);
  if (everything) {
    canvasForgetChanges(area);
    DirtyRect r{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};
    if (clipToSurface(r, surface, picture)) convert(area, r, surface, picture, mappedPalette);
    rects[count++] = SDL_Rect{0, 0, surface->w, surface->h};
  } else {
    canvasTakeChanges(area, changes);
    for (int i = 0; i < changes.runCount; ++i) {
      DirtyRect r = tileRunRect(changes.runs[i]);
      if (clipToSurface(r, surface, picture)) convert(area, r, surface, picture, mappedPalette);
    }
    for (int i = 0; i < changes.rectCount; ++i) {
      DirtyRect r = changes.rects[i];
      if (clipToSurface(r, surface, picture)) rects[count++] = onSurface(r, picture);
    }
  }
  backendRelease();
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (count == 0) return true;
  if (show(rects, count)) return true;
  if (renderer != nullptr) dropTexture();
  surface = nullptr;
  return false;
}

// F11: the window manager's full-screen state, and back to the window at its size and place.
void toggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void queueKeys(const SDL_Event &event) {
  const TranslatedKeys keys = translateSdlEvent(keyState, event);
  if (keys.count == 0) return;
  backendHoldKeys();
  for (int i = 0; i < keys.count; ++i)
    keyQueuePush(sharedKeys(), keys.keys[i].codes, keys.keys[i].count);
  windowKeysQueued();
  backendReleaseKeys();
}

// The window thread's loop: sleeps in SDL_WaitEvent until an event or a due frame, so an idle
// window costs nothing. Returns when CloseGraph asks.
void runWindow(bool presentDue) {
  bool repaintDue = false;
  Uint32 lastPresent = SDL_GetTicks();
  for (;;) {
    SDL_Event event;
    int got;
    if (presentDue || repaintDue) {
      const Uint32 since = SDL_GetTicks() - lastPresent;
      got = since >= FRAME_MS ? SDL_PollEvent(&event)
                              : SDL_WaitEventTimeout(&event, int(FRAME_MS - since));
    } else {
      got = SDL_WaitEvent(&event);
      if (got == 0) SDL_Delay(FRAME_MS);  // an SDL failure must not turn into a busy loop
    }
    while (got) {
      if (event.type == SDL_QUIT) quitEvent();
      if (event.type == SDL_USEREVENT) {
        if (event.user.code == WAKE_CLOSE) {
          // SDL_Quit must not pull SDL's state away while CloseGraph is still inside
          // SDL_PushEvent.
          lockHold(closeLock);
          while (!closeWoken) conditionWait(closeChanged, closeLock);
          lockRelease(closeLock);
          return;
        }
        presentDue = true;
      } else if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaintDue = true;
            break;
          default:
            break;
        }
      } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        if (event.key.keysym.sym == SDLK_F11) toggleFullScreen();
        if (event.key.keysym.sym == SDLK_PAUSE) windowTogglePause();
      } else if (event.type == SDL_MOUSEWHEEL) {
        // Away from the user, a notch at a time: faster.
        const int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0) windowChangeSpeed(notches);
      }
      queueKeys(event);
      got = SDL_PollEvent(&event);
    }
    if ((presentDue || repaintDue) && SDL_GetTicks() - lastPresent >= FRAME_MS) {
      // A present that failed is tried again in full at the next frame.
      bool ticking = false;
      repaintDue = !present(repaintDue, ticking);
      presentDue = ticking;
      lastPresent = SDL_GetTicks();
    }
  }
}

void closeWindow() {
  if (renderer != nullptr) {
    dropTexture();
    SDL_DestroyRenderer(renderer);
  }
  if (window != nullptr) SDL_DestroyWindow(window);
  renderer = nullptr;
  window = nullptr;
  surface = nullptr;
}

void *windowMain(void *) {
  // Named, so that a look at the process (top -H, a debugger, /proc) tells it from the
  // program's thread.
  pthread_setname_np(pthread_self(), "window");
  installX11ErrorHandlers();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A close request is a key; SDL_QUIT is then only a display gone (quitEvent).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers());
  // A demo that waits at a key prompt should not keep the screen awake for ever.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    char reason[256];
    const char *error = *SDL_GetError() != 0 ? SDL_GetError() : "no video driver started";
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (display != nullptr && *display != 0)
      std::snprintf(reason, sizeof reason, "%s (DISPLAY=%s)", error, display);
    else if (wayland != nullptr && *wayland != 0)
      std::snprintf(reason, sizeof reason, "%s (DISPLAY is not set, WAYLAND_DISPLAY=%s)", error,
                    wayland);
    else
      std::snprintf(reason, sizeof reason, "%s (DISPLAY is not set)", error);
    return reportFailure(reason, "");
  }
  const char *driver = SDL_GetCurrentVideoDriver();
  if (offScreenDriver(driver)) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "no display (only the %s video driver)",
                  driver ? driver : "no");
    SDL_Quit();
    return reportFailure(reason, "");
  }
  const bool x11 = x11Driver();
  if (x11) {
    // SDL's own X11 window surface (XShm) is the fastest way there; its OpenGL one would only
    // add a copy. A plain window should leave the desktop's compositor on.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  }
  // Shown only once it has the size of its scale and its place. Elsewhere than on X11 the window
  // keeps the compositor's units and the picture is drawn at its size in pixels.
  SDL_ClearError();
  const char *step = "the window could not be created";
  window =
      SDL_CreateWindow(windowTitle(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CANVAS_WIDTH,
                       CANVAS_HEIGHT, SDL_WINDOW_HIDDEN | (x11 ? 0 : SDL_WINDOW_ALLOW_HIGHDPI));
  if (window != nullptr && !x11) {
    step = "no renderer for the window";
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  }
  if (window != nullptr && (x11 || renderer != nullptr)) {
    const int scale = openingScale();
    if (scale > 1) {
      SDL_SetWindowSize(window, CANVAS_WIDTH * scale, CANVAS_HEIGHT * scale);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowWindow(window);
    step = "the window has no surface to draw on";
  }
  if (window == nullptr || (!x11 && renderer == nullptr) || !fetchSurface()) {
    char reason[256];
    std::snprintf(reason, sizeof reason, "%s", SDL_GetError());
    closeWindow();
    SDL_Quit();
    return reportFailure(reason, step);
  }
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_StartTextInput();
  keyState = SdlKeyState{};
  if (opensFullScreen()) toggleFullScreen();
  bool ticking = false;
  present(true, ticking);
  windowOpened();
  runWindow(ticking);
  windowEndPause();
  closeWindow();
  SDL_Quit();
  restoreX11ErrorHandler();
  return nullptr;
}

// Wakes the window thread for a present (windowWake) or to close.
void wake(WakeReason reason) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_USEREVENT;
  event.user.code = reason;
  while (SDL_PushEvent(&event) < 0) SDL_Delay(1);  // only when SDL's queue is full
}

}  // namespace

void windowWake() {
  wake(WAKE_PRESENT);
}

void windowSetTitle(const char *title) {
  SDL_SetWindowTitle(window, title);
}

void backendOpen(const char *title) {
  closeWoken = false;
  windowThreadStarting(title);
  const char *why = "cannot start the window thread";
  if (pthread_create(&windowThread, nullptr, windowMain, nullptr) == 0) {
    if (windowThreadStarted()) return;
    pthread_join(windowThread, nullptr);
    why = failure;
  }
  std::fprintf(stderr, "%s: cannot open the graphics window: %s\n", program_invocation_short_name,
               why);
  std::exit(EXIT_NO_WINDOW);
}

void backendClose() {
  wake(WAKE_CLOSE);
  lockHold(closeLock);
  closeWoken = true;
  conditionWake(closeChanged);
  lockRelease(closeLock);
  pthread_join(windowThread, nullptr);
}

void backendSleepUntil(int64_t moment) {
  const timespec until{time_t(moment / NANOSECONDS_PER_SECOND),
                       long(moment % NANOSECONDS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void backendSay(const char *text, bool mistake) {
  std::fputs(text, mistake ? stderr : stdout);
}

// Milliseconds since the system started: the monotonic clock counts from the boot.
uint32_t systemTicks() {
  return uint32_t(uint64_t(backendNow()) / 1000000u);
}
