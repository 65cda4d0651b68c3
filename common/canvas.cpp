// Palette and rasteriser shared by every backend. Coordinates arrive as ints widened from the
// 16-bit interface, so no arithmetic here can overflow; everything outside the area is clipped.
#include "canvas.h"

#include <cmath>
#include <cstring>

namespace {

// Rings of 24 hues, three brightness groups (maximum 63, 28, 16) of three saturations each: the
// lowest component of a ring, four steps up to the group's maximum.
constexpr uint8_t RING_LADDERS[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr uint8_t CLASSIC_COLORS[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t GREY_RAMP[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

struct Palette {
  Rgb entries[PALETTE_SIZE];
};

// One hue of a ring, going blue -> magenta -> red -> yellow -> green -> cyan -> blue: in each of
// the six sixths one component moves between the ring's lowest value and its maximum.
void ringHue(const uint8_t ladder[5], int hue, uint8_t rgb[3]) {
  const uint8_t lo = ladder[0], hi = ladder[4];
  const int sixth = hue / 4, step = hue % 4;
  const uint8_t up = ladder[step], down = ladder[4 - step];
  switch (sixth) {
    case 0:
      rgb[0] = up, rgb[1] = lo, rgb[2] = hi;
      break;
    case 1:
      rgb[0] = hi, rgb[1] = lo, rgb[2] = down;
      break;
    case 2:
      rgb[0] = hi, rgb[1] = up, rgb[2] = lo;
      break;
    case 3:
      rgb[0] = down, rgb[1] = hi, rgb[2] = lo;
      break;
    case 4:
      rgb[0] = lo, rgb[1] = hi, rgb[2] = up;
      break;
    default:
      rgb[0] = lo, rgb[1] = down, rgb[2] = hi;
      break;
  }
}

Palette makeDefaultPalette() {
  Palette p{};
  uint8_t six[PALETTE_SIZE][3] = {};
  for (int i = 0; i < 16; ++i) std::memcpy(six[i], CLASSIC_COLORS[i], 3);
  for (int i = 0; i < 16; ++i) six[16 + i][0] = six[16 + i][1] = six[16 + i][2] = GREY_RAMP[i];
  for (int ring = 0; ring < 9; ++ring)
    for (int hue = 0; hue < 24; ++hue) ringHue(RING_LADDERS[ring], hue, six[32 + ring * 24 + hue]);
  // 248..255 stay black.
  for (int i = 0; i < PALETTE_SIZE; ++i)
    p.entries[i] = Rgb{uint8_t(six[i][0] * 4), uint8_t(six[i][1] * 4), uint8_t(six[i][2] * 4)};
  return p;
}

const Palette PALETTE = makeDefaultPalette();

void markDirty(Canvas &c, int x1, int y1, int x2, int y2) {
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > CANVAS_WIDTH - 1) x2 = CANVAS_WIDTH - 1;
  if (y2 > CANVAS_HEIGHT - 1) y2 = CANVAS_HEIGHT - 1;
  if (x1 > x2 || y1 > y2) return;
  DirtyRect &d = c.dirty;
  if (d.empty()) {
    d = DirtyRect{x1, y1, x2, y2};
    return;
  }
  if (x1 < d.x1) d.x1 = x1;
  if (y1 < d.y1) d.y1 = y1;
  if (x2 > d.x2) d.x2 = x2;
  if (y2 > d.y2) d.y2 = y2;
}

inline void plot(Canvas &c, long x, long y, uint8_t colour) {
  if (x >= 0 && x < CANVAS_WIDTH && y >= 0 && y < CANVAS_HEIGHT) c.pixels[y][x] = colour;
}

// A clipped horizontal run from x1 to x2 (x1 <= x2) on row y.
void span(Canvas &c, long x1, long x2, long y, uint8_t colour) {
  if (y < 0 || y >= CANVAS_HEIGHT) return;
  if (x1 < 0) x1 = 0;
  if (x2 > CANVAS_WIDTH - 1) x2 = CANVAS_WIDTH - 1;
  if (x1 > x2) return;
  std::memset(&c.pixels[y][x1], colour, size_t(x2 - x1 + 1));
}

bool offCanvas(long x1, long y1, long x2, long y2) {
  return x2 < 0 || y2 < 0 || x1 > CANVAS_WIDTH - 1 || y1 > CANVAS_HEIGHT - 1;
}

__extension__ typedef unsigned __int128 Wide;

// Half-width of row dy of the ellipse with radii rx, ry: the largest dx with
// (2dx / (2rx + 1))^2 + (2dy / (2ry + 1))^2 <= 1, or -1 beyond the last row. Measuring against
// the radii plus half a pixel keeps the extent exactly rx by ry and rounds the flat ends.
long halfWidth(long rx, long ry, long dy) {
  if (dy < 0) dy = -dy;
  if (dy > ry) return -1;
  const Wide a = Wide(2 * rx + 1) * Wide(2 * rx + 1);
  const Wide b = Wide(2 * ry + 1) * Wide(2 * ry + 1);
  const Wide q = a * (b - Wide(4 * dy * dy));  // 4 * b * dx^2 must not exceed q
  // A first guess in floating point from the radii, made exact by the integer steps below.
  // (Converting the 128-bit q itself would pull the compiler's support library into every start.)
  const double t = double(2 * dy) / double(2 * ry + 1);
  long dx = long(double(2 * rx + 1) * std::sqrt(1.0 - t * t) / 2.0);
  if (dx > rx) dx = rx;
  while (dx > 0 && Wide(4) * b * Wide(dx) * Wide(dx) > q) --dx;
  while (dx < rx && Wide(4) * b * Wide(dx + 1) * Wide(dx + 1) <= q) ++dx;
  return dx;
}

}  // namespace

const Rgb *defaultPalette() {
  return PALETTE.entries;
}

void canvasReset(Canvas &canvas) {
  std::memset(canvas.pixels, 0, sizeof canvas.pixels);
  canvasResetSettings(canvas);
}

void canvasResetSettings(Canvas &canvas) {
  canvas.color = 15;
  canvas.fillColor = 15;
  canvas.backgroundColor = 0;
  canvas.dirty = DirtyRect{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};
}

void canvasClear(Canvas &canvas) {
  std::memset(canvas.pixels, canvas.backgroundColor, sizeof canvas.pixels);
  markDirty(canvas, 0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
}

// Bresenham's line. The end points are put in a fixed order first, so that a line and its
// reverse cover the same pixels and an erased wall leaves nothing behind whichever way it ran.
void canvasLine(Canvas &canvas, int x1, int y1, int x2, int y2) {
  const long left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
  const long top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
  if (offCanvas(left, top, right, bottom)) return;
  markDirty(canvas, int(left), int(top), int(right), int(bottom));
  const uint8_t colour = canvas.color;
  if (y1 == y2) {
    span(canvas, left, right, y1, colour);
    return;
  }
  const bool steep = bottom - top > right - left;
  // Walk along the major axis in increasing order.
  long ax = x1, ay = y1, bx = x2, by = y2;
  if (steep ? ay > by : ax > bx) {
    ax = x2, ay = y2, bx = x1, by = y1;
  }
  const long major = steep ? by - ay : bx - ax;
  const long minor = steep ? (bx > ax ? bx - ax : ax - bx) : (by > ay ? by - ay : ay - by);
  const long minorStep = steep ? (bx > ax ? 1 : -1) : (by > ay ? 1 : -1);
  long error = 2 * minor - major;
  long u = steep ? ay : ax, v = steep ? ax : ay;
  for (long i = 0; i <= major; ++i, ++u) {
    if (steep)
      plot(canvas, v, u, colour);
    else
      plot(canvas, u, v, colour);
    if (error > 0) {
      v += minorStep;
      error -= 2 * major;
    }
    error += 2 * minor;
  }
}

// The midpoint circle: one octant computed, all eight plotted, so the outline is symmetric and
// reaches exactly x - r .. x + r and y - r .. y + r.
void canvasCircle(Canvas &canvas, int x, int y, int r) {
  if (offCanvas(long(x) - r, long(y) - r, long(x) + r, long(y) + r)) return;
  markDirty(canvas, x - r, y - r, x + r, y + r);
  const uint8_t colour = canvas.color;
  long dx = 0, dy = r, decision = 1 - long(r);
  while (dx <= dy) {
    plot(canvas, x + dx, y + dy, colour);
    plot(canvas, x - dx, y + dy, colour);
    plot(canvas, x + dx, y - dy, colour);
    plot(canvas, x - dx, y - dy, colour);
    plot(canvas, x + dy, y + dx, colour);
    plot(canvas, x - dy, y + dx, colour);
    plot(canvas, x + dy, y - dx, colour);
    plot(canvas, x - dy, y - dx, colour);
    if (decision < 0) {
      decision += 2 * dx + 3;
    } else {
      decision += 2 * (dx - dy) + 5;
      --dy;
    }
    ++dx;
  }
}

// Row by row: the span of each row in the fill colour, then its outline pixels, those with a
// neighbour outside the ellipse (the span's ends and what reaches past the next row outwards).
void canvasFillEllipse(Canvas &canvas, int x, int y, int rx, int ry) {
  if (offCanvas(long(x) - rx, long(y) - ry, long(x) + rx, long(y) + ry)) return;
  markDirty(canvas, x - rx, y - ry, x + rx, y + ry);
  long first = -long(ry), last = ry;
  if (y + first < 0) first = -long(y);
  if (y + last > CANVAS_HEIGHT - 1) last = CANVAS_HEIGHT - 1 - long(y);
  for (long dy = first; dy <= last; ++dy) {
    const long w = halfWidth(rx, ry, dy);
    const long outer = halfWidth(rx, ry, (dy < 0 ? -dy : dy) + 1);
    const long row = y + dy;
    span(canvas, x - w, x + w, row, canvas.fillColor);
    const long inner = outer < w ? outer : w - 1;  // the part of the span that is not outline
    span(canvas, x - w, x - inner - 1, row, canvas.color);
    span(canvas, x + inner + 1, x + w, row, canvas.color);
  }
}

DirtyRect canvasTakeDirty(Canvas &canvas) {
  const DirtyRect taken = canvas.dirty;
  canvas.dirty = DirtyRect{1, 1, 0, 0};
  return taken;
}

uint16_t nearestPaletteEntry(uint8_t red, uint8_t green, uint8_t blue) {
  uint16_t best = 0;
  long bestDistance = -1;
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const Rgb &e = PALETTE.entries[i];
    const long dr = long(e.r) - red, dg = long(e.g) - green, db = long(e.b) - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = uint16_t(i);
      bestDistance = distance;
    }
  }
  return best;
}
