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

// Changes are tracked in tiles of TILE_WIDTH x TILE_HEIGHT pixels, so that a frame converts only
// the tiles that a drawing call touched, not the rectangle around everything drawn since the last.
// Flat tiles: a frame's conversion costs by the rows of pixels it writes, and a maze's wall
// segment or marker, at most four pixels tall, then lies in one or two of them.
constexpr int TILE_WIDTH = 8;
constexpr int TILE_HEIGHT = 4;
constexpr int TILE_COLUMNS = CANVAS_WIDTH / TILE_WIDTH;
constexpr int TILE_ROWS = CANVAS_HEIGHT / TILE_HEIGHT;
static_assert(TILE_COLUMNS * TILE_WIDTH == CANVAS_WIDTH && TILE_ROWS * TILE_HEIGHT == CANVAS_HEIGHT,
              "the tiles must cover the drawing area exactly");

// A rectangle of changed pixels, both corners included.
struct DirtyRect {
  int x1, y1, x2, y2;
};

struct Canvas {
  uint8_t pixels[CANVAS_HEIGHT][CANVAS_WIDTH];
  uint8_t color;
  uint8_t fillColor;
  // Whether a drawing call wrote pixels since the backend last took the changes, and where: 1
  // for each tile it wrote into. A frame looks through the tiles, a few thousand bytes, once; a
  // drawing call only sets its few.
  bool changed;
  uint8_t changedTiles[TILE_ROWS][TILE_COLUMNS];
};

// A run of changed tiles on one row of tiles, first to last included, in tile coordinates.
struct TileRun {
  int16_t row, first, last;
};

// At most this many rectangles are handed to the window system per frame.
constexpr int MAX_PRESENT_RECTS = 64;

// What changed since the backend last took it, in two forms: the runs of changed tiles, which are
// all a frame needs to convert, and a few rectangles covering them to present, in pixels. The
// rectangles are the runs themselves, those of the same width on successive rows joined, when
// that makes MAX_PRESENT_RECTS or fewer; otherwise one rectangle around each group of rows of
// tiles with changes, a group running on across at most one row of tiles without.
struct CanvasChanges {
  int runCount;
  TileRun runs[TILE_ROWS * (TILE_COLUMNS / 2)];  // at most every other tile of every row
  int rectCount;
  DirtyRect rects[MAX_PRESENT_RECTS];
};
static_assert((TILE_ROWS + 2) / 3 <= MAX_PRESENT_RECTS, "the groups of rows must always fit");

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

// Starts afresh with nothing changed, for a backend that has just presented the whole area.
void canvasForgetChanges(Canvas &canvas);
// Hands what changed to the caller as runs of tiles and rectangles, and starts afresh.
void canvasTakeChanges(Canvas &canvas, CanvasChanges &changes);
// The pixels of a run of tiles.
DirtyRect tileRunRect(const TileRun &run);

uint16_t nearestPaletteEntry(uint8_t red, uint8_t green, uint8_t blue);
