// The Xlib the SDL2 backend needs beside SDL: error handlers that keep a late wake-up or a lost
// display from ending the program on Xlib's terms, the desktop's scale as X programs read it, and
// the frame a window manager puts around a window. Nothing here draws or makes a window.
#pragma once

#include <X11/Xlib.h>

// Called by the window thread before SDL_Init, so that SDL puts the handler back when it restores
// the one it found; and after SDL_Quit, or when the window could not be opened.
void installX11ErrorHandlers();
void restoreX11ErrorHandler();

// Ends the process with one line, for a display (X or Wayland) whose connection broke; from
// either thread, whatever the other holds.
[[noreturn]] void endForLostDisplay(const char *name);

// The desktop's whole scale factor, where other X programs read it: GDK_SCALE, else Xft.dpi on
// the server (x11WantedScale).
int x11DesktopScale(Display *display);

// The frame the window manager will put around a window not yet shown (_NET_REQUEST_FRAME_EXTENTS);
// none where there is no window manager, or it does not answer within a moment.
struct X11Frame {
  long left, right, top, bottom;
};
X11Frame x11ExpectedFrame(Display *display, Window window);
