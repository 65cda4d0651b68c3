// The Xlib beside the SDL2 backend (x11.h): error handlers, the Xft.dpi resource, the window
// manager's frame. It reads what the server holds and reads no resource files; the scale
// arithmetic on what it reads is window_scale's.
#include "x11.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window_scale.h"

namespace {

constexpr int EXIT_DISPLAY_LOST = 3;
// How long the window manager has to tell the frame it will put around the window.
constexpr Uint32 FRAME_EXTENTS_WAIT_MS = 250;

XErrorHandler previousErrorHandler;

// SDL wakes a thread waiting for events by sending its window a message through a second X
// connection, so CloseGraph's wake-up can reach the server after the window was destroyed on the
// first one. The server's BadWindow answer is harmless, the window is gone on purpose, but
// Xlib's default handler would end the program for it.
int ignoreLateWakeUps(Display *display, XErrorEvent *error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler(display, error);
}

int displayLost(Display *display) {
  endForLostDisplay(DisplayString(display));
}

// Xft.dpi in the X resources that the desktop keeps on the server (RESOURCE_MANAGER, where xrdb
// puts them); 0 where it is not set.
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

bool readFrame(Display *display, Window xwindow, Atom extents, X11Frame &frame) {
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
    frame = X11Frame{sides[0], sides[1], sides[2], sides[3]};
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

}  // namespace

void installX11ErrorHandlers() {
  previousErrorHandler = XSetErrorHandler(ignoreLateWakeUps);
  XSetIOErrorHandler(displayLost);
}

void restoreX11ErrorHandler() {
  XSetErrorHandler(previousErrorHandler);
}

// Xlib calls displayLost on whichever thread finds the X connection broken (the window thread in
// its event wait, or the program's thread waking it through SDL's second connection); it must not
// return. The process ends here with one line and its own code: exit() would run static
// destructors and atexit handlers while the other thread may hold a lock or sit in ReadKey, and
// Xlib's default handler would end with code 1, the maze game's own. Should both threads notice,
// the second waits for the first to end the process.
void endForLostDisplay(const char *name) {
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

int x11DesktopScale(Display *display) {
  const char *fixed = std::getenv("GDK_SCALE");
  return x11WantedScale(fixed, fixed != nullptr && *fixed != 0 ? 0 : resourceDpi(display));
}

X11Frame x11ExpectedFrame(Display *display, Window xwindow) {
  X11Frame frame{0, 0, 0, 0};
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
