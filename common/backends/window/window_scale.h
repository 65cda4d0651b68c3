// The scale arithmetic of the window backends: at what whole multiple the drawing area is shown
// in a window and in full screen, from numbers the backend reads off its system. Pure functions,
// no system calls, so that host tests can check every rule; reading those numbers is the
// backend's.
#pragma once

// The largest multiple: each pixel of the area becomes at most a 4 x 4 square.
constexpr int MAX_SCALE = 4;

// The desktop's resolution, in dots per inch, at scale 1 (100 %).
constexpr int DOTS_PER_INCH_AT_SCALE_1 = 96;

// Where the picture lies in a drawable of a given size: the largest whole multiple of the area
// that fits (at least 1, at most MAX_SCALE), centred, never left of or above the drawable.
struct PicturePlace {
  int scale, x, y;
};
PicturePlace fitPicture(int width, int height);

// The scale an X11 desktop asks for, where other X programs read it: GDK_SCALE when it is set
// (gdkScale not null nor empty; a value that is no number counts as 1, as it does to GTK),
// otherwise the Xft.dpi resource over 96 (0 where it is not set), rounded down; from 1 to
// MAX_SCALE.
int x11WantedScale(const char *gdkScale, double xftDpi);

// The scale Windows asks for at a monitor's DPI: 1:1 below 200 %, from there the monitor's own
// whole multiple (dpi / 96, rounded down), at most MAX_SCALE; never a fraction, so never blurred.
int win32WantedScale(int dpi);

// The largest scale, from wanted down to 1, at which a window whose frame adds frameWidth x
// frameHeight to the area's size fits a work area of workWidth x workHeight; 1 where none does.
int fittingScale(int wanted, int frameWidth, int frameHeight, int workWidth, int workHeight);
