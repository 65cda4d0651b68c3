// The SDL2 window backend: one window on a thread of its own, which makes every SDL call, shows
// the shared drawing area through the palette, 1 to 4 times its size, and turns events into key
// codes; F11 and Pause are its own keys, full screen and the pause. On X11 it draws into SDL's
// window surface, on Wayland into a texture at the window's size in pixels. It adds no drawing of
// its own, never smooths, and it opens a real window or ends the program: it never runs
// off-screen.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "sdl_keys.h"

namespace {

// The window is presented at most once a display frame.
constexpr Uint32 FRAME_MS = Uint32(FRAME_TIME / 1000000);
constexpr int EXIT_NO_WINDOW = 2;
constexpr int EXIT_DISPLAY_LOST = 3;

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;

// The area is shown at a whole multiple of its size, each of its pixels a square of scale x scale
// screen pixels: at the desktop's own scale in a window, as large as fits in full screen.
constexpr int MAX_SCALE = 4;
// The desktop's resolution at scale 1 (Xft.dpi).
constexpr double DOTS_PER_INCH_AT_SCALE_1 = 96.0;
// How long the window manager has to tell the frame it will put around the window.
constexpr Uint32 FRAME_EXTENTS_WAIT_MS = 250;
constexpr const char *PAUSED_SUFFIX = " (paused)";

// What the window thread is told through SDL's event queue.
enum WakeReason { WAKE_PRESENT = 1, WAKE_CLOSE = 2 };

enum WindowState { WINDOW_STARTING, WINDOW_OPEN, WINDOW_FAILED };

// Plain pthread objects with static initialisers and no destructors, so that nothing is left to
// tear down when the process ends from either thread.
// drawLock guards the shared area's pixels (backendHold), keyLock the key queue (backendHoldKeys).
pthread_mutex_t drawLock = PTHREAD_MUTEX_INITIALIZER;
// Guarded by drawLock: the window thread will show the next change without being woken, since
// a WAKE_PRESENT is on its way or since it is presenting at the frame rate while things change.
bool presentRequested;

pthread_mutex_t keyLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t keyArrived = PTHREAD_COND_INITIALIZER;

// The window thread changes the pace under paceLock and signals paceChanged, so that a paused
// drawing wakes only then.
pthread_mutex_t paceLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t paceChanged = PTHREAD_COND_INITIALIZER;

pthread_mutex_t startLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t startChanged = PTHREAD_COND_INITIALIZER;
WindowState windowState;  // guarded by startLock
char failure[256];        // guarded by startLock
bool closeWoken;          // guarded by startLock: CloseGraph's wake-up has left SDL_PushEvent

// The program's thread only.
pthread_t windowThread;

// Written by backendOpen before the window thread starts, then read by it alone.
char windowTitle[256];

// The window thread only.
SDL_Window *window;
// Where the picture is drawn: SDL's window surface on X11; elsewhere a surface of our own at the
// window's size in pixels, copied into a texture and shown through a renderer, since SDL's window
// surface there has the window's size in the compositor's units, which it scales up.
SDL_Surface *surface;
SDL_Renderer *renderer;
SDL_Texture *texture;
// Where the area lies on the surface, and at what scale: as large as the surface holds, centred.
int pictureScale = 1;
int pictureX, pictureY;
Uint32 mappedPalette[PALETTE_SIZE];
CanvasChanges changes;
SdlKeyState keyState;
XErrorHandler previousErrorHandler;

// SDL wakes a thread waiting for events by sending its window a message through a second X
// connection, so CloseGraph's wake-up can reach the server after the window was destroyed on the
// first one. The server's BadWindow answer is harmless, the window is gone on purpose, but
// Xlib's default handler would end the program for it. Installed before SDL_Init, so that SDL
// puts it back when it restores the handler it found, before closing that second connection.
int ignoreLateWakeUps(Display *display, XErrorEvent *error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler(display, error);
}

// Xlib calls this on whichever thread finds the X connection broken (the window thread in its
// event wait, or the program's thread waking it through SDL's second connection); it must not
// return. The process ends here with one line and its own code: exit() would run static
// destructors and atexit handlers while the other thread may hold a lock or sit in ReadKey, and
// Xlib's default handler would end with code 1, the maze game's own. Should both threads notice,
// the second waits for the first to end the process.
[[noreturn]] void endForLostDisplay(const char *name) {
  static std::atomic_flag noticed = ATOMIC_FLAG_INIT;
  if (noticed.test_and_set()) {
    for (;;) pause();
  }
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s: lost the connection to the display %s\n",
                                   program_invocation_short_name, name);
  if (length > 0) {
    const size_t size = std::min(size_t(length), sizeof line - 1);
    line[size - 1] = '\n';  // a display name too long for the line is cut, the line still ends
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, size);
  }
  _exit(EXIT_DISPLAY_LOST);
}

int displayLost(Display *display) {
  endForLostDisplay(DisplayString(display));
}

// SDL_QUIT, which with SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE off and SDL's signal handlers off SDL
// sends only when the Wayland connection breaks (Xlib reports a broken X connection through
// displayLost first). The compositor's name, as the client library looks for it.
[[noreturn]] void quitEvent() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  endForLostDisplay(name != nullptr && *name != 0 ? name : "wayland-0");
}

// Called by the window thread when the window cannot be opened; InitGraph prints the reason, or
// what failed where SDL left no reason.
void *reportFailure(const char *reason, const char *step) {
  XSetErrorHandler(previousErrorHandler);
  pthread_mutex_lock(&startLock);
  std::snprintf(failure, sizeof failure, "%s", *reason != 0 ? reason : step);
  windowState = WINDOW_FAILED;
  pthread_cond_signal(&startChanged);
  pthread_mutex_unlock(&startLock);
  return nullptr;
}

void reportOpen() {
  pthread_mutex_lock(&startLock);
  windowState = WINDOW_OPEN;
  pthread_cond_signal(&startChanged);
  pthread_mutex_unlock(&startLock);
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

// Xft.dpi in the X resources that the desktop keeps on the server (RESOURCE_MANAGER, where xrdb
// puts them); 0 where it is not set. Only what the server holds: no resource files are read.
double resourceDpi(Display *display) {
  const char *resources = XResourceManagerString(display);
  if (resources == nullptr) return 0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 0;
  char *type = nullptr;
  XrmValue value{};
  double dpi = 0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = std::strtod(value.addr, nullptr);
  XrmDestroyDatabase(database);
  return dpi;
}

// The desktop's whole scale factor, where other X programs read it: GDK_SCALE when it is set,
// otherwise Xft.dpi over 96, rounded down; 1 where neither says more. Between MAX_SCALE and 1,
// which is also what a GDK_SCALE that is no number gives, as it does to GTK.
int desktopScale(Display *display) {
  const char *fixed = std::getenv("GDK_SCALE");
  const double factor = fixed != nullptr && *fixed != 0
                            ? double(std::strtol(fixed, nullptr, 10))
                            : resourceDpi(display) / DOTS_PER_INCH_AT_SCALE_1;
  return factor >= MAX_SCALE ? MAX_SCALE : factor >= 1 ? int(factor) : 1;
}

struct Frame {
  long left, right, top, bottom;
};

bool readFrame(Display *display, Window xwindow, Atom extents, Frame &frame) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(display, xwindow, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  const bool found = data != nullptr && type == XA_CARDINAL && format == 32 && count == 4;
  if (found) {
    const long *sides = reinterpret_cast<const long *>(data);
    frame = Frame{sides[0], sides[1], sides[2], sides[3]};
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool windowManagerSupports(Display *display, Atom feature) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success)
    return false;
  bool found = false;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    const Atom *atoms = reinterpret_cast<const Atom *>(data);
    found = std::find(atoms, atoms + count, feature) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// The frame the window manager will put around the window, asked before the window is shown
// (_NET_REQUEST_FRAME_EXTENTS); none where there is no window manager, or it does not answer.
Frame expectedFrame(Display *display, Window xwindow) {
  Frame frame{0, 0, 0, 0};
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (!windowManagerSupports(display, request)) return frame;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  const Uint32 asked = SDL_GetTicks();
  while (!readFrame(display, xwindow, extents, frame) &&
         SDL_GetTicks() - asked < FRAME_EXTENTS_WAIT_MS)
    SDL_Delay(1);
  return frame;
}

// The scale the window opens at, on X11: the desktop's, as far as the window with its frame fits
// in its screen's work area; 1 elsewhere (a Wayland compositor scales its windows itself).
int openingScale() {
  Display *display;
  Window xwindow;
  if (!x11Window(display, xwindow)) return 1;
  int scale = desktopScale(display);
  SDL_Rect workArea;
  if (scale == 1 || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &workArea) != 0)
    return 1;
  const Frame frame = expectedFrame(display, xwindow);
  while (scale > 1 && (CANVAS_WIDTH * scale + frame.left + frame.right > workArea.w ||
                       CANVAS_HEIGHT * scale + frame.top + frame.bottom > workArea.h))
    --scale;
  return scale;
}

bool x11Driver() {
  const char *name = SDL_GetCurrentVideoDriver();
  return name != nullptr && std::strcmp(name, "x11") == 0;
}

bool offScreenDriver(const char *name) {
  return name == nullptr || std::strcmp(name, "dummy") == 0 ||
         std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "evdev") == 0;
}

// The largest whole multiple of the area that the surface holds (at least 1, at most MAX_SCALE),
// centred: in a window that is the scale it was opened at, in full screen the screen's.
void placePicture() {
  const int fits = std::min(surface->w / CANVAS_WIDTH, surface->h / CANVAS_HEIGHT);
  pictureScale = std::max(1, std::min(MAX_SCALE, fits));
  pictureX = std::max(0, (surface->w - CANVAS_WIDTH * pictureScale) / 2);
  pictureY = std::max(0, (surface->h - CANVAS_HEIGHT * pictureScale) / 2);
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

// One row of area pixels through the palette, each scale times over.
template <typename Pixel>
void convertRow(const uint8_t *from, int width, int scale, Pixel *out) {
  switch (scale) {
    case 1:
      for (int i = 0; i < width; ++i) out[i] = Pixel(mappedPalette[from[i]]);
      break;
    case 2:
      for (int i = 0; i < width; ++i) out[2 * i] = out[2 * i + 1] = Pixel(mappedPalette[from[i]]);
      break;
    default:
      for (int i = 0; i < width; ++i)
        for (int j = 0; j < scale; ++j) out[i * scale + j] = Pixel(mappedPalette[from[i]]);
      break;
  }
}

// Converts a rectangle of the drawing area into its place on the window surface, each pixel a
// square of pictureScale; drawLock is held. A row is converted once and copied to the rows below
// it.
void convert(const Canvas &area, const DirtyRect &r) {
  const int bytes = surface->format->BytesPerPixel;
  const int scale = pictureScale;
  const int width = r.x2 - r.x1 + 1;
  const size_t rowBytes = size_t(width * scale * bytes);
  for (int y = r.y1; y <= r.y2; ++y) {
    const uint8_t *from = &area.pixels[y][r.x1];
    uint8_t *to = static_cast<uint8_t *>(surface->pixels) +
                  (pictureY + y * scale) * surface->pitch + (pictureX + r.x1 * scale) * bytes;
    switch (bytes) {
      case 4:
        convertRow(from, width, scale, reinterpret_cast<Uint32 *>(to));
        break;
      case 2:
        convertRow(from, width, scale, reinterpret_cast<Uint16 *>(to));
        break;
      case 1:
        convertRow(from, width, scale, to);
        break;
      default:
        for (int i = 0; i < width * scale; ++i)
          std::memcpy(to + i * bytes, &mappedPalette[from[i / scale]], 3);
        break;
    }
    for (int j = 1; j < scale; ++j) std::memcpy(to + j * surface->pitch, to, rowBytes);
  }
}

// A rectangle of the drawing area cut to the part of it that the surface shows whole, which is
// less than all of it only where a window manager made the window smaller; false when nothing of
// it is left.
bool clipToSurface(DirtyRect &r) {
  const int shownWidth = std::min(CANVAS_WIDTH, (surface->w - pictureX) / pictureScale);
  const int shownHeight = std::min(CANVAS_HEIGHT, (surface->h - pictureY) / pictureScale);
  if (r.x2 > shownWidth - 1) r.x2 = shownWidth - 1;
  if (r.y2 > shownHeight - 1) r.y2 = shownHeight - 1;
  return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// Where a rectangle of the drawing area lies on the surface.
SDL_Rect onSurface(const DirtyRect &r) {
  return SDL_Rect{pictureX + r.x1 * pictureScale, pictureY + r.y1 * pictureScale,
                  (r.x2 - r.x1 + 1) * pictureScale, (r.y2 - r.y1 + 1) * pictureScale};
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
      (surface->w > CANVAS_WIDTH * pictureScale || surface->h > CANVAS_HEIGHT * pictureScale))
    SDL_FillRect(surface, nullptr, mappedPalette[0]);
  SDL_Rect rects[MAX_PRESENT_RECTS];
  int count = 0;
  pthread_mutex_lock(&drawLock);
  Canvas &area = sharedCanvas();
  // While the pixels change, the thread looks again a frame later of its own accord, so that an
  // animation costs one timed wake-up a frame and no wake-up event; once a frame finds nothing
  // new, the next change wakes it.
  ticking = everything || area.changed;
  presentRequested = ticking;
  if (everything) {
    canvasForgetChanges(area);
    DirtyRect r{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};
    if (clipToSurface(r)) convert(area, r);
    rects[count++] = SDL_Rect{0, 0, surface->w, surface->h};
  } else {
    canvasTakeChanges(area, changes);
    for (int i = 0; i < changes.runCount; ++i) {
      DirtyRect r = tileRunRect(changes.runs[i]);
      if (clipToSurface(r)) convert(area, r);
    }
    for (int i = 0; i < changes.rectCount; ++i) {
      DirtyRect r = changes.rects[i];
      if (clipToSurface(r)) rects[count++] = onSurface(r);
    }
  }
  pthread_mutex_unlock(&drawLock);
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

// Pause: the program's thread stops at its next drawing call and sleeps until Pause again; keys
// go on into the queue meanwhile. The title says so.
void togglePause() {
  pthread_mutex_lock(&paceLock);
  const bool pause = !pacePaused();
  paceSetPaused(pause);
  pthread_cond_signal(&paceChanged);
  pthread_mutex_unlock(&paceLock);
  char shown[sizeof windowTitle + 16];
  std::snprintf(shown, sizeof shown, "%s%s", windowTitle, pause ? PAUSED_SUFFIX : "");
  SDL_SetWindowTitle(window, shown);
}

// A closed window leaves the drawing running, for a window opened after it.
void endPause() {
  pthread_mutex_lock(&paceLock);
  paceSetPaused(false);
  pthread_cond_signal(&paceChanged);
  pthread_mutex_unlock(&paceLock);
}

void queueKeys(const SDL_Event &event) {
  const TranslatedKeys keys = translateSdlEvent(keyState, event);
  if (keys.count == 0) return;
  pthread_mutex_lock(&keyLock);
  for (int i = 0; i < keys.count; ++i)
    keyQueuePush(sharedKeys(), keys.keys[i].codes, keys.keys[i].count);
  pthread_cond_signal(&keyArrived);
  pthread_mutex_unlock(&keyLock);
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
          pthread_mutex_lock(&startLock);
          while (!closeWoken) pthread_cond_wait(&startChanged, &startLock);
          pthread_mutex_unlock(&startLock);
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
        if (event.key.keysym.sym == SDLK_PAUSE) togglePause();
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
  previousErrorHandler = XSetErrorHandler(ignoreLateWakeUps);
  XSetIOErrorHandler(displayLost);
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
      SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CANVAS_WIDTH,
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
  bool ticking = false;
  present(true, ticking);
  reportOpen();
  runWindow(ticking);
  endPause();
  closeWindow();
  SDL_Quit();
  XSetErrorHandler(previousErrorHandler);
  return nullptr;
}

void wake(WakeReason reason) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_USEREVENT;
  event.user.code = reason;
  while (SDL_PushEvent(&event) < 0) SDL_Delay(1);  // only when SDL's queue is full
}

}  // namespace

// On a thread of our own the shared rule's frame ahead is enough.
const int64_t BACKEND_SLEEP_AHEAD = 0;

void backendOpen(const char *title) {
  windowState = WINDOW_STARTING;
  closeWoken = false;
  presentRequested = false;
  // The window thread shows the whole area when it opens.
  canvasForgetChanges(sharedCanvas());
  std::snprintf(windowTitle, sizeof windowTitle, "%s", title);
  const char *why = "cannot start the window thread";
  if (pthread_create(&windowThread, nullptr, windowMain, nullptr) == 0) {
    pthread_mutex_lock(&startLock);
    while (windowState == WINDOW_STARTING) pthread_cond_wait(&startChanged, &startLock);
    const bool opened = windowState == WINDOW_OPEN;
    pthread_mutex_unlock(&startLock);
    if (opened) return;
    pthread_join(windowThread, nullptr);
    why = failure;
  }
  std::fprintf(stderr, "%s: cannot open the graphics window: %s\n", program_invocation_short_name,
               why);
  std::exit(EXIT_NO_WINDOW);
}

void backendClose() {
  wake(WAKE_CLOSE);
  pthread_mutex_lock(&startLock);
  closeWoken = true;
  pthread_cond_signal(&startChanged);
  pthread_mutex_unlock(&startLock);
  pthread_join(windowThread, nullptr);
}

void backendHold() {
  pthread_mutex_lock(&drawLock);
}

void backendRelease() {
  pthread_mutex_unlock(&drawLock);
}

void backendHoldKeys() {
  pthread_mutex_lock(&keyLock);
}

void backendReleaseKeys() {
  pthread_mutex_unlock(&keyLock);
}

// Wakes the window thread for the first change after a frame that found none; while changes go
// on, it looks for them itself once a frame (present's ticking).
void backendPresent() {
  if (presentRequested || !sharedCanvas().changed) return;
  presentRequested = true;
  wake(WAKE_PRESENT);
}

void backendWaitForKey() {
  pthread_cond_wait(&keyArrived, &keyLock);
}

void backendWaitForPace() {
  pthread_mutex_lock(&paceLock);
  while (paceHeld()) pthread_cond_wait(&paceChanged, &paceLock);
  pthread_mutex_unlock(&paceLock);
}

void backendSleepUntil(int64_t moment) {
  const timespec until{time_t(moment / NANOSECONDS_PER_SECOND),
                       long(moment % NANOSECONDS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Milliseconds since the system started: the monotonic clock counts from the boot. A test build
// may fix it, and so the programs' seed, through the environment.
uint32_t backendTicks() {
#ifdef TICKS_FROM_ENVIRONMENT
  if (const char *fixed = std::getenv(TICKS_FROM_ENVIRONMENT))
    return uint32_t(std::strtoul(fixed, nullptr, 10));
#endif
  return uint32_t(uint64_t(backendNow()) / 1000000u);
}
