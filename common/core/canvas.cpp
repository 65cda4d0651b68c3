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

// Marks the tiles under a rectangle already clipped to the area, and the area as changed.
void markTiles(Canvas &c, int x1, int y1, int x2, int y2) {
  c.changed = true;
  // Unsigned, as clipped coordinates are: the divisions become shifts.
  const unsigned first = unsigned(x1) / TILE_WIDTH, last = unsigned(x2) / TILE_WIDTH;
  const unsigned top = unsigned(y1) / TILE_HEIGHT, bottom = unsigned(y2) / TILE_HEIGHT;
  if (x2 - x1 < TILE_WIDTH && y2 - y1 < TILE_HEIGHT) {
    // A marker or a maze wall: at most two tiles each way, marked with four stores and no branch
    // on where the tile edges fall, which varies from call to call.
    c.changedTiles[top][first] = c.changedTiles[top][last] = 1;
    c.changedTiles[bottom][first] = c.changedTiles[bottom][last] = 1;
    return;
  }
  for (unsigned row = top; row <= bottom; ++row) {
    // Most calls touch one or two tiles across, for which a call to memset would cost more.
    uint8_t *tiles = c.changedTiles[row];
    tiles[first] = tiles[last] = 1;
    if (last - first > 1) std::memset(tiles + first + 1, 1, size_t(last - first - 1));
  }
}

// Clips a rectangle to the drawing area; false when nothing of it is left.
template <typename Coordinate>
bool clipToArea(Coordinate &x1, Coordinate &y1, Coordinate &x2, Coordinate &y2) {
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > CANVAS_WIDTH - 1) x2 = CANVAS_WIDTH - 1;
  if (y2 > CANVAS_HEIGHT - 1) y2 = CANVAS_HEIGHT - 1;
  return x1 <= x2 && y1 <= y2;
}

// A drawing call's whole extent, clipped: every tile under it.
void markDirty(Canvas &c, long x1, long y1, long x2, long y2) {
  if (!clipToArea(x1, y1, x2, y2)) return;
  markTiles(c, int(x1), int(y1), int(x2), int(y2));
}

// One pixel of a line or an outline, and its tile: a long diagonal line or a large circle then
// marks only the tiles it crosses, not all those of its rectangle.
inline void plot(Canvas &c, long x, long y, uint8_t color) {
  if (x >= 0 && x < CANVAS_WIDTH && y >= 0 && y < CANVAS_HEIGHT) {
    c.pixels[y][x] = color;
    c.changedTiles[y / TILE_HEIGHT][x / TILE_WIDTH] = 1;
  }
}

// count pixels from p on in one colour. Short runs, such as a maze wall's or a marker row's few
// pixels, are written as two overlapping stores of the same width, which costs less than a call
// to memset or a store per pixel.
void fillRun(uint8_t *p, long count, uint8_t color) {
  const uint64_t word = color * uint64_t(0x0101010101010101);
  if (count < 4) {
    if (count >= 2) {
      std::memcpy(p, &word, 2);
      std::memcpy(p + count - 2, &word, 2);
    } else if (count == 1) {
      p[0] = color;
    }
  } else if (count < 8) {
    std::memcpy(p, &word, 4);
    std::memcpy(p + count - 4, &word, 4);
  } else if (count <= 16) {
    std::memcpy(p, &word, 8);
    std::memcpy(p + count - 8, &word, 8);
  } else {
    std::memset(p, color, size_t(count));
  }
}

// A clipped horizontal run from x1 to x2 (x1 <= x2) on row y.
void span(Canvas &c, long x1, long x2, long y, uint8_t color) {
  if (y < 0 || y >= CANVAS_HEIGHT) return;
  if (x1 < 0) x1 = 0;
  if (x2 > CANVAS_WIDTH - 1) x2 = CANVAS_WIDTH - 1;
  if (x1 > x2) return;
  fillRun(&c.pixels[y][x1], x2 - x1 + 1, color);
}

bool offCanvas(long x1, long y1, long x2, long y2) {
  return x2 < 0 || y2 < 0 || x1 > CANVAS_WIDTH - 1 || y1 > CANVAS_HEIGHT - 1;
}

__extension__ typedef unsigned __int128 Wide;

// Whether row dy of the ellipse with radii rx, ry reaches dx: (2dx / A)^2 + (2dy / B)^2 <= 1 with
// A = 2rx + 1, B = 2ry + 1, for 0 <= dy <= ry. Measuring against the radii plus half a pixel keeps
// the extent exactly rx by ry and rounds the flat ends. Int holds A^2 B^2: 64 bits do while both
// radii are below 32768, which covers everything the programs draw. The squares are taken in
// Int too: a long has only 32 bits on Windows, too few for the square of a radius over 23170.
template <typename Int>
bool reaches(Int a, Int b, long dx, long dy) {
  return Int(4) * Int(dx) * Int(dx) * b <= a * (b - Int(4) * Int(dy) * Int(dy));
}

// The half-widths of the rows |dy| = from .. to of the ellipse into widths[0 ..], -1 beyond its
// last row. They shrink away from the middle row, so each row starts from the one before and only
// the first needs a real search: none at all when it is the middle row, whose half-width is rx.
template <typename Int>
void halfWidths(long rx, long ry, long from, long to, long *widths) {
  const Int a = Int(2 * rx + 1) * Int(2 * rx + 1), b = Int(2 * ry + 1) * Int(2 * ry + 1);
  long dx = rx;
  if (from > 0 && from <= ry) {
    // A first guess in floating point, made exact by the integer steps below.
    const double t = double(2 * from) / double(2 * ry + 1);
    dx = long(double(2 * rx + 1) * std::sqrt(1.0 - t * t) / 2.0);
    if (dx > rx) dx = rx;
    while (dx < rx && reaches(a, b, dx + 1, from)) ++dx;
  }
  for (long dy = from; dy <= to; ++dy) {
    if (dy > ry) {
      widths[dy - from] = -1;
      continue;
    }
    while (dx > 0 && !reaches(a, b, dx, dy)) --dx;
    widths[dy - from] = dx;
  }
}

// Ellipses up to this radius wholly inside the area, such as a maze marker, are drawn from
// cached row shapes.
constexpr int SMALL_RADIUS = 15;

// A row of a small ellipse is at most this many pixels, and its outline mask is padded to a
// whole number of words.
constexpr int SMALL_ROW = 2 * SMALL_RADIUS + 1;
constexpr int SMALL_ROW_BYTES = 32;
static_assert(SMALL_ROW <= SMALL_ROW_BYTES, "a row's mask must hold the widest row");

struct SmallShape {
  int rx = -1, ry = -1;
  int8_t width[SMALL_RADIUS + 1];  // half-width of row |dy|
  // Per row |dy|, from its leftmost pixel on: 0xFF where the pixel is outline, 0 where it is fill.
  uint8_t outline[SMALL_RADIUS + 1][SMALL_ROW_BYTES];
};

SmallShape smallShape;

__attribute__((noinline, cold)) void makeSmallShape(SmallShape &shape, int rx, int ry) {
  long widths[SMALL_RADIUS + 2];
  halfWidths<uint64_t>(rx, ry, 0, ry + 1, widths);
  std::memset(shape.outline, 0, sizeof shape.outline);
  for (int d = 0; d <= ry; ++d) {
    const long w = widths[d], outer = widths[d + 1];
    const long inner = outer < w ? outer : w - 1;  // the part of the row that is not outline
    shape.width[d] = int8_t(w);
    for (long i = -w; i <= w; ++i)
      if (i < -inner || i > inner) shape.outline[d][i + w] = 0xFF;
  }
  shape.rx = rx, shape.ry = ry;
}

// The n pixels of a row from p on, each outline or fill as mask says: whole words blended from
// the mask, the last one overlapping the one before, so that a row costs a few stores and no loop
// over its pixels.
inline void blendRow(uint8_t *p, const uint8_t *mask, int n, uint8_t outline, uint8_t fill) {
  const uint64_t outlines = outline * uint64_t(0x0101010101010101);
  const uint64_t fills = fill * uint64_t(0x0101010101010101);
  if (n >= 8) {
    for (int at = 0;; at += 8) {
      if (at > n - 8) at = n - 8;
      uint64_t m, v;
      std::memcpy(&m, mask + at, 8);
      v = (outlines & m) | (fills & ~m);
      std::memcpy(p + at, &v, 8);
      if (at == n - 8) return;
    }
  }
  if (n >= 4) {
    uint32_t m, v;
    std::memcpy(&m, mask, 4);
    v = (uint32_t(outlines) & m) | (uint32_t(fills) & ~m);
    std::memcpy(p, &v, 4);
    std::memcpy(&m, mask + n - 4, 4);
    v = (uint32_t(outlines) & m) | (uint32_t(fills) & ~m);
    std::memcpy(p + n - 4, &v, 4);
    return;
  }
  p[0] = mask[0] ? outline : fill;
  p[n >> 1] = mask[n >> 1] ? outline : fill;
  p[n - 1] = mask[n - 1] ? outline : fill;
}

// The rows of a small ellipse in two colours, from its row shapes.
__attribute__((noinline)) void blendEllipse(Canvas &c, const SmallShape &shape, int x, int y) {
  const uint8_t outline = c.color, fill = c.fillColor;
  for (int dy = -shape.ry; dy <= shape.ry; ++dy) {
    const int d = dy < 0 ? -dy : dy;
    const int w = shape.width[d];
    blendRow(&c.pixels[y + dy][x - w], shape.outline[d], 2 * w + 1, outline, fill);
  }
}

// The rows of a small ellipse wholly inside the area, such as a maze marker, from the row shapes
// of the last radii drawn.
inline void smallEllipse(Canvas &c, int x, int y, int rx, int ry) {
  SmallShape &shape = smallShape;
  if (shape.rx != rx || shape.ry != ry) makeSmallShape(shape, rx, ry);
  const uint8_t fill = c.fillColor;
  if (c.color != fill) {
    blendEllipse(c, shape, x, y);
    return;
  }
  // One colour, as a maze marker is drawn: every row is a plain run, and the rows above and below
  // the middle one come in pairs.
  uint8_t *middle = &c.pixels[y][x];
  fillRun(middle - shape.width[0], 2 * shape.width[0] + 1, fill);
  for (int d = 1; d <= ry; ++d) {
    const int w = shape.width[d];
    fillRun(middle - d * CANVAS_WIDTH - w, 2 * w + 1, fill);
    fillRun(middle + d * CANVAS_WIDTH - w, 2 * w + 1, fill);
  }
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
  canvas.changed = true;
  std::memset(canvas.changedTiles, 1, sizeof canvas.changedTiles);
}

// The background is always black: nothing sets another.
void canvasClear(Canvas &canvas) {
  std::memset(canvas.pixels, 0, sizeof canvas.pixels);
  markDirty(canvas, 0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
}

namespace {

// Bresenham's line, for lines neither level nor upright. The end points are put in a fixed order
// first, so that a line and its reverse cover the same pixels and an erased wall leaves nothing
// behind whichever way it ran.
__attribute__((noinline)) void slantedLine(Canvas &canvas, int x1, int y1, int x2, int y2) {
  const long left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
  const long top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
  if (offCanvas(left, top, right, bottom)) return;
  const uint8_t color = canvas.color;
  canvas.changed = true;  // offCanvas said some of it is inside; plot marks its tiles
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
      plot(canvas, v, u, color);
    else
      plot(canvas, u, v, color);
    if (error > 0) {
      v += minorStep;
      error -= 2 * major;
    }
    error += 2 * minor;
  }
}

}  // namespace

// Level and upright lines, every wall of the maze, are drawn here as runs: no error term, and
// clipped once. One of up to four pixels, such as a wall segment of cell size 5, is four stores
// stepping by a pixel or by a row, so that which way it runs, a random draw while a maze grows,
// costs no branch. Coordinates stay in int: they start as the interface's 16-bit ones, and after
// clipping they index the area unsigned.
void canvasLine(Canvas &canvas, int x1, int y1, int x2, int y2) {
  if (y1 != y2 && x1 != x2) {
    slantedLine(canvas, x1, y1, x2, y2);
    return;
  }
  int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
  int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
  if (!clipToArea(left, top, right, bottom)) return;
  markTiles(canvas, left, top, right, bottom);
  const uint8_t color = canvas.color;
  const unsigned last = unsigned(right - left + bottom - top);  // one of the two differences is 0
  const unsigned step = top == bottom ? 1 : CANVAS_WIDTH;
  uint8_t *p = &canvas.pixels[unsigned(top)][unsigned(left)];
  if (last < 4) {
    // Pixels 0, last / 2, (last + 1) / 2 and last along the line cover all of up to four.
    p[0] = color;
    p[(last >> 1) * step] = color;
    p[((last + 1) >> 1) * step] = color;
    p[last * step] = color;
  } else if (step == 1) {
    fillRun(p, long(last) + 1, color);
  } else {
    for (const uint8_t *end = p + last * CANVAS_WIDTH; p <= end; p += CANVAS_WIDTH) *p = color;
  }
}

// The midpoint circle: one octant computed, all eight plotted, so the outline is symmetric and
// reaches exactly x - r .. x + r and y - r .. y + r.
void canvasCircle(Canvas &canvas, int x, int y, int r) {
  if (offCanvas(long(x) - r, long(y) - r, long(x) + r, long(y) + r)) return;
  canvas.changed = true;  // offCanvas said some of it is inside; plot marks its tiles
  const uint8_t color = canvas.color;
  long dx = 0, dy = r, decision = 1 - long(r);
  while (dx <= dy) {
    plot(canvas, x + dx, y + dy, color);
    plot(canvas, x - dx, y + dy, color);
    plot(canvas, x + dx, y - dy, color);
    plot(canvas, x - dx, y - dy, color);
    plot(canvas, x + dy, y + dx, color);
    plot(canvas, x - dy, y + dx, color);
    plot(canvas, x + dy, y - dx, color);
    plot(canvas, x - dy, y - dx, color);
    if (decision < 0) {
      decision += 2 * dx + 3;
    } else {
      decision += 2 * (dx - dy) + 5;
      --dy;
    }
    ++dx;
  }
}

namespace {

// Row by row: the span of each row in the fill colour, then its outline pixels, those with a
// neighbour outside the ellipse (the span's ends and what reaches past the next row outwards).
// Any size and position; canvasFillEllipse takes the small ones wholly inside itself.
__attribute__((noinline)) void fillAnyEllipse(Canvas &canvas, int x, int y, int rx, int ry) {
  if (offCanvas(long(x) - rx, long(y) - ry, long(x) + rx, long(y) + ry)) return;
  markDirty(canvas, x - rx, y - ry, x + rx, y + ry);
  long first = -long(ry), last = ry;
  if (y + first < 0) first = -long(y);
  if (y + last > CANVAS_HEIGHT - 1) last = CANVAS_HEIGHT - 1 - long(y);
  // The half-widths of the visible rows' distances from the middle row, and of one row further out.
  const long nearest = first <= 0 && last >= 0 ? 0 : (first > 0 ? first : -last);
  const long farthest = (-first > last ? -first : last) + 1;
  long widths[CANVAS_HEIGHT + 2];
  if (rx < 32768 && ry < 32768)
    halfWidths<uint64_t>(rx, ry, nearest, farthest, widths);
  else
    halfWidths<Wide>(rx, ry, nearest, farthest, widths);
  for (long dy = first; dy <= last; ++dy) {
    const long distance = dy < 0 ? -dy : dy;
    const long w = widths[distance - nearest];
    const long outer = widths[distance + 1 - nearest];
    const long row = y + dy;
    span(canvas, x - w, x + w, row, canvas.fillColor);
    const long inner = outer < w ? outer : w - 1;  // the part of the span that is not outline
    span(canvas, x - w, x - inner - 1, row, canvas.color);
    span(canvas, x + inner + 1, x + w, row, canvas.color);
  }
}

}  // namespace

// A maze marker is drawn tens of thousands of times a trace: small ellipses wholly inside the
// area go straight to their cached rows, with no clipping and no general set-up.
void canvasFillEllipse(Canvas &canvas, int x, int y, int rx, int ry) {
  if (rx <= SMALL_RADIUS && ry <= SMALL_RADIUS && x - rx >= 0 && y - ry >= 0 &&
      x + rx <= CANVAS_WIDTH - 1 && y + ry <= CANVAS_HEIGHT - 1) {
    markTiles(canvas, x - rx, y - ry, x + rx, y + ry);
    smallEllipse(canvas, x, y, rx, ry);
    return;
  }
  fillAnyEllipse(canvas, x, y, rx, ry);
}

void canvasForgetChanges(Canvas &canvas) {
  canvas.changed = false;
  std::memset(canvas.changedTiles, 0, sizeof canvas.changedTiles);
}

DirtyRect tileRunRect(const TileRun &run) {
  return DirtyRect{run.first * TILE_WIDTH, run.row * TILE_HEIGHT, (run.last + 1) * TILE_WIDTH - 1,
                   (run.row + 1) * TILE_HEIGHT - 1};
}

namespace {

// Whether a row of tiles has a change, looked at a word at a time.
bool anyTile(const uint8_t *tiles) {
  uint64_t any = 0;
  int i = 0;
  for (; i + 8 <= TILE_COLUMNS; i += 8) {
    uint64_t word;
    std::memcpy(&word, tiles + i, 8);
    any |= word;
  }
  for (; i < TILE_COLUMNS; ++i) any |= tiles[i];
  return any != 0;
}

}  // namespace

void canvasTakeChanges(Canvas &canvas, CanvasChanges &changes) {
  changes.runCount = 0;
  changes.rectCount = 0;
  if (!canvas.changed) return;
  canvas.changed = false;
  // The runs, row by row; a row without changes is passed over a word at a time.
  for (int row = 0; row < TILE_ROWS; ++row) {
    uint8_t *tiles = canvas.changedTiles[row];
    if (!anyTile(tiles)) continue;
    for (int column = 0; column < TILE_COLUMNS; ++column) {
      if (tiles[column] == 0) continue;
      const int first = column;
      while (column < TILE_COLUMNS - 1 && tiles[column + 1] != 0) ++column;
      changes.runs[changes.runCount++] = TileRun{int16_t(row), int16_t(first), int16_t(column)};
    }
    std::memset(tiles, 0, TILE_COLUMNS);
  }
  // Each run joins the rectangle of the same columns that ends on the row above, if there is one.
  // Only rectangles started or extended on that row can, one per run there, left to right as the
  // runs come, so a cursor moving along them finds it.
  bool exact = true;
  int above[TILE_COLUMNS], here[TILE_COLUMNS];  // those rectangles' indices, row above and this row
  int aboveCount = 0, hereCount = 0, cursor = 0, row = -2;
  for (int i = 0; i < changes.runCount && exact; ++i) {
    const DirtyRect r = tileRunRect(changes.runs[i]);
    if (changes.runs[i].row != row) {
      aboveCount = changes.runs[i].row == row + 1 ? hereCount : 0;
      std::memcpy(above, here, size_t(aboveCount) * sizeof above[0]);
      hereCount = cursor = 0;
      row = changes.runs[i].row;
    }
    while (cursor < aboveCount && changes.rects[above[cursor]].x1 < r.x1) ++cursor;
    if (cursor < aboveCount && changes.rects[above[cursor]].x1 == r.x1 &&
        changes.rects[above[cursor]].x2 == r.x2) {
      changes.rects[above[cursor]].y2 = r.y2;
      here[hereCount++] = above[cursor++];
    } else if (changes.rectCount == MAX_PRESENT_RECTS) {
      exact = false;
    } else {
      here[hereCount++] = changes.rectCount;
      changes.rects[changes.rectCount++] = r;
    }
  }
  if (exact) return;
  // Too many: one rectangle around each group of rows of tiles with changes, running on across a
  // single row without, so that there are never more groups than rectangles.
  changes.rectCount = 0;
  for (int i = 0; i < changes.runCount; ++i) {
    const DirtyRect r = tileRunRect(changes.runs[i]);
    DirtyRect *group = changes.rectCount > 0 ? &changes.rects[changes.rectCount - 1] : nullptr;
    if (group != nullptr && r.y1 <= group->y2 + 1 + TILE_HEIGHT) {
      if (r.x1 < group->x1) group->x1 = r.x1;
      if (r.x2 > group->x2) group->x2 = r.x2;
      group->y2 = r.y2;
    } else {
      changes.rects[changes.rectCount++] = r;
    }
  }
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
