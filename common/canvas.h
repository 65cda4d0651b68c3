// The drawing area every backend shares: 800 x 600 palette indices, the default palette, the
// drawing settings and the rasteriser. A backend only presents these pixels and adds no drawing
// of its own, so what a test reads in memory is exactly what the window shows.
#pragma once

#include <cstdint>

constexpr int CANVAS_WIDTH = 800;
constexpr int CANVAS_HEIGHT = 600;
constexpr int PALETTE_SIZE = 256;

struct Rgb {
  uint8_t r, g, b;
};

// A rectangle of changed pixels, both corners included; empty when x1 > x2.
struct DirtyRect {
  int x1, y1, x2, y2;
  bool empty() const { return x1 > x2; }
};

struct Canvas {
  uint8_t pixels[CANVAS_HEIGHT][CANVAS_WIDTH];
  uint8_t color;
  uint8_t fillColor;
  uint8_t backgroundColor;
  DirtyRect dirty;  // what changed since the backend last took it
};

// The default 256-entry palette (PALETTE_SIZE entries), each component a 6-bit value times 4.
const Rgb *defaultPalette();

// All pixels black and the settings InitGraph promises; the whole area counts as changed.
void canvasReset(Canvas &canvas);
// canvasReset for pixels known to be black already: the settings and the change only.
void canvasResetSettings(Canvas &canvas);

void canvasClear(Canvas &canvas);
void canvasLine(Canvas &canvas, int x1, int y1, int x2, int y2);
void canvasCircle(Canvas &canvas, int x, int y, int r);
void canvasFillEllipse(Canvas &canvas, int x, int y, int rx, int ry);

// Hands the changed rectangle to the caller and starts a new, empty one.
DirtyRect canvasTakeDirty(Canvas &canvas);

uint16_t nearestPaletteEntry(uint8_t red, uint8_t green, uint8_t blue);
