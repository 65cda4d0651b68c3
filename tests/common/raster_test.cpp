// The shared rasteriser, drawn through the platform interface on the memory backend and checked
// against geometry: distance to the ideal segment or circle, spans, symmetry, connectivity and
// flood fills. Nothing here replays the drawing code's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "canvas.h"
#include "graph.h"
#include "memory.h"

namespace {

constexpr int W = CANVAS_WIDTH, H = CANVAS_HEIGHT;

using Px = std::pair<int, int>;  // x, y
using PxSet = std::set<Px>;

class Raster : public ::testing::Test {
 protected:
  void SetUp() override {
    memory::reset();
    memory::setLogging(false);
    int16_t driver = 3, mode = 6;
    InitGraph(driver, mode, "raster");
  }
};

bool inside(long x, long y) {
  return x >= 0 && x < W && y >= 0 && y < H;
}

// The pixels in a rectangle (clipped to the area) that are not 0.
PxSet drawnIn(long x1, long y1, long x2, long y2) {
  PxSet drawn;
  for (long y = std::max(0L, y1); y <= std::min(long(H - 1), y2); ++y)
    for (long x = std::max(0L, x1); x <= std::min(long(W - 1), x2); ++x)
      if (memory::pixel(int(x), int(y)) != 0) drawn.insert({int(x), int(y)});
  return drawn;
}

PxSet drawnAll() {
  return drawnIn(0, 0, W - 1, H - 1);
}

// A drawn line against the ideal segment from (x1, y1) to (x2, y2): each pixel within half a
// pixel of it along the minor axis, one pixel per step of the major axis with no gaps (so the
// pixels are 8-connected), every step where the line is surely visible drawn, visible ends drawn.
void expectLine(const PxSet &drawn, long x1, long y1, long x2, long y2) {
  SCOPED_TRACE(::testing::Message()
               << "Line(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")");
  const bool steep = std::labs(y2 - y1) > std::labs(x2 - x1);
  const long u1 = steep ? y1 : x1, v1 = steep ? x1 : y1, u2 = steep ? y2 : x2, v2 = steep ? x2 : y2;
  const long du = u2 - u1, dv = v2 - v1;
  const long maxU = steep ? H - 1 : W - 1, maxV = steep ? W - 1 : H - 1;
  std::map<long, long> byMajor;
  for (const Px &p : drawn) {
    const long u = steep ? p.second : p.first, v = steep ? p.first : p.second;
    ASSERT_TRUE(byMajor.emplace(u, v).second) << "two pixels at major coordinate " << u;
    ASSERT_GE(u, std::min(u1, u2));
    ASSERT_LE(u, std::max(u1, u2));
    // |v - ideal v| <= 1/2, with ideal v = v1 + (u - u1) * dv / du, in integers.
    const long long off = 2LL * (v - v1) * du - 2LL * (u - u1) * dv;
    ASSERT_LE(std::llabs(off), std::llabs(du)) << "pixel " << p.first << "," << p.second;
  }
  long previousU = 0, previousV = 0;
  bool first = true;
  for (const auto &[u, v] : byMajor) {
    if (!first) {
      EXPECT_EQ(u, previousU + 1) << "gap before major coordinate " << u;
      EXPECT_LE(std::labs(v - previousV), 1) << "jump at major coordinate " << u;
    }
    first = false;
    previousU = u, previousV = v;
  }
  if (du != 0) {
    for (long u = std::max(0L, std::min(u1, u2)); u <= std::min(maxU, std::max(u1, u2)); ++u) {
      const double ideal = double(v1) + double(u - u1) * double(dv) / double(du);
      if (ideal >= 0.5 && ideal <= double(maxV) - 0.5) {
        EXPECT_EQ(byMajor.count(u), 1u) << "nothing drawn at major coordinate " << u;
      }
    }
  }
  if (inside(x1, y1)) {
    EXPECT_EQ(drawn.count({int(x1), int(y1)}), 1u) << "first end missing";
  }
  if (inside(x2, y2)) {
    EXPECT_EQ(drawn.count({int(x2), int(y2)}), 1u) << "second end missing";
  }
}

// Draws the line both ways round and checks both against the ideal segment and each other. The
// pixels are read from just around the line, or from the whole area for lines that reach past it.
void checkLine(long x1, long y1, long x2, long y2, bool wholeArea) {
  const long left = std::min(x1, x2) - 2, top = std::min(y1, y2) - 2;
  const long right = std::max(x1, x2) + 2, bottom = std::max(y1, y2) + 2;
  Line(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
  const PxSet forward = wholeArea ? drawnAll() : drawnIn(left, top, right, bottom);
  ClearDevice();
  Line(int16_t(x2), int16_t(y2), int16_t(x1), int16_t(y1));
  const PxSet backward = wholeArea ? drawnAll() : drawnIn(left, top, right, bottom);
  ClearDevice();
  expectLine(forward, x1, y1, x2, y2);
  EXPECT_EQ(forward, backward) << "Line(" << x1 << ", " << y1 << ", " << x2 << ", " << y2
                               << ") differs from its reverse";
}

// The drawing settings, which sit right after the pixels: a stray write past the area shows here.
void expectSettings(uint8_t color, uint8_t fill) {
  EXPECT_EQ(memory::canvas().color, color);
  EXPECT_EQ(memory::canvas().fillColor, fill);
}

TEST_F(Raster, InitGraphStartsBlackWithWhiteLinesAndWhiteSolidFill) {
  SetColor(4);
  SetFillStyle(1, 9);
  FillEllipse(400, 300, 50, 50);
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "again");
  EXPECT_TRUE(drawnAll().empty());
  EXPECT_EQ(GetMaxX(), 799);
  EXPECT_EQ(GetMaxY(), 599);
  Line(0, 0, 799, 0);
  FillEllipse(400, 300, 3, 3);
  EXPECT_EQ(memory::pixel(0, 0), 15);
  EXPECT_EQ(memory::pixel(799, 0), 15);
  EXPECT_EQ(memory::pixel(400, 297), 15);  // outline
  EXPECT_EQ(memory::pixel(400, 300), 15);  // fill
  expectSettings(15, 15);
}

TEST_F(Raster, ClearDeviceBlanksTheAreaAndKeepsTheSettings) {
  SetColor(4);
  SetFillStyle(1, 9);
  SetLineStyle(0, 0, 1);
  Line(0, 0, 799, 599);
  FillEllipse(400, 300, 100, 80);
  ClearDevice();
  EXPECT_TRUE(drawnAll().empty());
  Line(10, 10, 20, 10);
  FillEllipse(400, 300, 5, 5);
  EXPECT_EQ(memory::pixel(10, 10), 4);
  EXPECT_EQ(memory::pixel(395, 300), 4);
  EXPECT_EQ(memory::pixel(400, 300), 9);
}

TEST_F(Raster, HorizontalAndVerticalLinesAreExactRuns) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {10, 20, 30, 20},
      {30, 20, 10, 20},
      {5, 5, 5, 5},
      {100, 0, 100, 599},
      {100, 599, 100, 0},
      {0, 599, 799, 599},
      {799, 0, 799, 1},
      {0, 0, 1, 0},
      // Every length a short line takes a path of its own for, both ways round.
      {40, 40, 42, 40},
      {70, 72, 70, 70},
      {60, 60, 63, 60},
      {50, 53, 50, 50},
      {80, 80, 80, 84},
      {94, 90, 90, 90},
      {90, 95, 105, 95},
      {110, 116, 110, 100},
      {120, 0, 120, 16},
  };
  for (const Case &c : cases) {
    PxSet expected;
    for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y)
      for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) expected.insert({x, y});
    Line(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
    EXPECT_EQ(drawnAll(), expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    ClearDevice();
  }
}

TEST_F(Raster, LinesFollowTheIdealSegmentBothWaysRound) {
  // Every direction from one point out to 16 pixels, then random lines across the area.
  for (int dy = -16; dy <= 16; ++dy)
    for (int dx = -16; dx <= 16; ++dx) checkLine(400, 300, 400 + dx, 300 + dy, false);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1);
  for (int i = 0; i < 200; ++i) checkLine(x(rng), y(rng), x(rng), y(rng), false);
}

TEST_F(Raster, ExtremeLinesAreClippedWithoutStrayPixels) {
  SetFillStyle(1, 9);
  Line(-32768, -32768, 32767, 32767);
  PxSet diagonal;
  for (int i = 0; i < H; ++i) diagonal.insert({i, i});
  EXPECT_EQ(drawnAll(), diagonal);
  ClearDevice();

  struct Case {
    long x1, y1, x2, y2;
  };
  const Case cases[] = {
      {-32768, -32768, 32767, 32767},
      {32767, 32767, -32768, -32768},
      {-32768, 300, 32767, 300},
      {400, -32768, 400, 32767},
      {400, -32768, 401, 32767},
      {-32000, 32599, 32599, -32000},
      {-32768, 32767, 32767, -32768},
      {400, 300, 32767, -32768},
      {-32768, 0, 32767, 599},
      {-1, -1, 800, 600},
      {-5, 300, 805, 301},
      {32767, 32767, 32767, 32767},
      {-32768, -32768, -32768, 32767},
      {0, -32768, 1, 32767},
  };
  for (const Case &c : cases) checkLine(c.x1, c.y1, c.x2, c.y2, true);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> any(-32768, 32767), x(0, W - 1), y(0, H - 1);
  for (int i = 0; i < 40; ++i) checkLine(any(rng), any(rng), any(rng), any(rng), true);
  for (int i = 0; i < 40; ++i) checkLine(x(rng), y(rng), any(rng), any(rng), true);
  expectSettings(15, 9);
}

// Checks a drawn circle outline against the ideal circle: each pixel within half a pixel of it
// along the minor axis of its octant.
void expectNearCircle(const PxSet &drawn, long cx, long cy, long r) {
  for (const Px &p : drawn) {
    const double dx = std::fabs(double(p.first - cx)), dy = std::fabs(double(p.second - cy));
    const double major = std::max(dx, dy), minor = std::min(dx, dy);
    const double rr = double(r) * double(r);
    ASSERT_LE(minor * minor, rr) << "pixel " << p.first << "," << p.second;
    EXPECT_LE(std::fabs(major - std::sqrt(rr - minor * minor)), 0.5 + 1e-9)
        << "pixel " << p.first << "," << p.second << " of the circle at " << cx << "," << cy
        << " radius " << r;
  }
}

// Whether a 4-connected flood through undrawn (0) pixels from the start stays off the border of
// the rectangle, that is, whether what is drawn encloses the start.
bool enclosed(int startX, int startY, int left, int top, int right, int bottom) {
  std::vector<char> seen(size_t(W) * H, 0);
  std::vector<Px> todo{{startX, startY}};
  seen[size_t(startY) * W + startX] = 1;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x <= left || x >= right || y <= top || y >= bottom) return false;
    const Px next[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto &[nx, ny] : next) {
      char &mark = seen[size_t(ny) * W + nx];
      if (!mark && memory::pixel(nx, ny) == 0) mark = 1, todo.push_back({nx, ny});
    }
  }
  return true;
}

// True when the pixels form one 8-connected piece.
bool connected(const PxSet &pixels) {
  if (pixels.empty()) return true;
  PxSet seen{*pixels.begin()};
  std::vector<Px> todo{*pixels.begin()};
  while (!todo.empty()) {
    const Px p = todo.back();
    todo.pop_back();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const Px n{p.first + dx, p.second + dy};
        if (pixels.count(n) && seen.insert(n).second) todo.push_back(n);
      }
  }
  return seen.size() == pixels.size();
}

TEST_F(Raster, CirclesAreClosedSymmetricOutlinesWithExactSpans) {
  const int cx = 400, cy = 300;
  for (int r : {0, 1, 2, 3, 4, 5, 7, 10, 37, 100, 299}) {
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    Circle(cx, cy, uint16_t(r));
    const PxSet drawn = drawnAll();
    if (r > 0) {
      EXPECT_TRUE(enclosed(cx, cy, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
          << "the outline has a gap";
    }
    ClearDevice();
    int left = W, right = -1, top = H, bottom = -1;
    for (const Px &p : drawn) {
      left = std::min(left, p.first), right = std::max(right, p.first);
      top = std::min(top, p.second), bottom = std::max(bottom, p.second);
      const int dx = p.first - cx, dy = p.second - cy;
      const Px images[8] = {{cx + dx, cy + dy}, {cx - dx, cy + dy}, {cx + dx, cy - dy},
                            {cx - dx, cy - dy}, {cx + dy, cy + dx}, {cx - dy, cy + dx},
                            {cx + dy, cy - dx}, {cx - dy, cy - dx}};
      for (const Px &image : images)
        EXPECT_EQ(drawn.count(image), 1u) << "no mirror of " << dx << "," << dy;
    }
    EXPECT_EQ(left, cx - r);
    EXPECT_EQ(right, cx + r);
    EXPECT_EQ(top, cy - r);
    EXPECT_EQ(bottom, cy + r);
    expectNearCircle(drawn, cx, cy, r);
    EXPECT_TRUE(connected(drawn));
  }
}

TEST_F(Raster, CircleLeavesWhatIsInsideAsItWas) {
  Circle(400, 300, 60);
  const PxSet outline = drawnAll();
  ClearDevice();
  SetFillStyle(1, 9);
  SetColor(9);
  FillEllipse(400, 300, 80, 80);
  static Canvas before;
  std::memcpy(&before, &memory::canvas(), sizeof before);
  SetColor(15);
  Circle(400, 300, 60);
  PxSet changed;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (memory::pixel(x, y) != before.pixels[y][x]) {
        changed.insert({x, y});
        EXPECT_EQ(memory::pixel(x, y), 15);
      }
  EXPECT_EQ(changed, outline);
}

TEST_F(Raster, ExtremeCirclesAreClippedWithoutStrayPixels) {
  for (uint16_t r : {uint16_t(32767), uint16_t(65535)}) {
    Circle(400, 300, r);
    Circle(-32768, -32768, r);
    Circle(32767, 32767, r);
  }
  EXPECT_TRUE(drawnAll().empty());

  // An arc through the area, almost vertical: one pixel per row.
  Circle(-32000, 300, 32399);
  PxSet drawn = drawnAll();
  ClearDevice();
  expectNearCircle(drawn, -32000, 300, 32399);
  std::vector<int> perRow(H, 0);
  for (const Px &p : drawn) ++perRow[p.second];
  for (int y = 0; y < H; ++y) EXPECT_EQ(perRow[y], 1) << "row " << y;
  EXPECT_EQ(drawn.count({399, 300}), 1u);

  // Arcs across the area, two of them near 45 degrees where the octants meet.
  struct Case {
    long x, y, r;
  };
  for (const Case &c : {Case{-32768, -32768, 46600}, Case{32767, -32768, 46200},
                        Case{-32768, 300, 33000}, Case{32767, 32767, 46000}}) {
    Circle(int16_t(c.x), int16_t(c.y), uint16_t(c.r));
    drawn = drawnAll();
    ClearDevice();
    EXPECT_FALSE(drawn.empty()) << c.x << "," << c.y << " r " << c.r;
    expectNearCircle(drawn, c.x, c.y, c.r);
    EXPECT_TRUE(connected(drawn)) << c.x << "," << c.y << " r " << c.r;
  }
  expectSettings(15, 15);
}

struct Region {
  PxSet pixels;
  int left = W, right = -1, top = H, bottom = -1;
};

// Draws FillEllipse with outline colour 15 and fill colour 4 and returns what it covered.
Region drawEllipse(int x, int y, int rx, int ry) {
  SetColor(15);
  SetFillStyle(1, 4);
  FillEllipse(int16_t(x), int16_t(y), uint16_t(rx), uint16_t(ry));
  Region region;
  region.pixels = drawnAll();
  for (const Px &p : region.pixels) {
    region.left = std::min(region.left, p.first), region.right = std::max(region.right, p.first);
    region.top = std::min(region.top, p.second), region.bottom = std::max(region.bottom, p.second);
  }
  return region;
}

// Each row of the region is one run, and the runs shrink (never grow) away from the middle row.
void expectConvexRows(const Region &region, int cy) {
  std::map<int, std::pair<int, int>> rows;  // y -> first, last x
  std::map<int, int> counts;
  for (const Px &p : region.pixels) {
    auto [it, fresh] = rows.emplace(p.second, std::make_pair(p.first, p.first));
    if (!fresh) {
      it->second.first = std::min(it->second.first, p.first);
      it->second.second = std::max(it->second.second, p.first);
    }
    ++counts[p.second];
  }
  for (const auto &[y, run] : rows) {
    EXPECT_EQ(counts[y], run.second - run.first + 1) << "row " << y << " has a hole";
    const int inward = y < cy ? y + 1 : y - 1;
    if (y != cy && rows.count(inward)) {
      EXPECT_LE(rows[inward].first, run.first) << "row " << y;
      EXPECT_GE(rows[inward].second, run.second) << "row " << y;
    }
  }
}

// Each pixel of the region inside the ideal ellipse grown by half a pixel, and every visible
// pixel inside the ellipse shrunk by half a pixel part of the region.
void expectNearEllipse(const Region &region, long cx, long cy, long rx, long ry) {
  auto measure = [&](long x, long y, double grow) {
    const double ex = (double(x) - double(cx)) / (double(rx) + grow);
    const double ey = (double(y) - double(cy)) / (double(ry) + grow);
    return ex * ex + ey * ey;
  };
  for (const Px &p : region.pixels)
    EXPECT_LE(measure(p.first, p.second, 0.5), 1.0) << "pixel " << p.first << "," << p.second;
  if (rx == 0 || ry == 0) return;
  for (long y = std::max(0L, cy - ry); y <= std::min(long(H - 1), cy + ry); ++y)
    for (long x = std::max(0L, cx - rx); x <= std::min(long(W - 1), cx + rx); ++x)
      if (measure(x, y, -0.5) <= 1.0) {
        EXPECT_EQ(region.pixels.count({int(x), int(y)}), 1u) << "hole at " << x << "," << y;
      }
}

TEST_F(Raster, FillEllipseSpansItsRadiiWithOutlineAroundFill) {
  const int cx = 400, cy = 300;
  const std::pair<int, int> radii[] = {{0, 0}, {1, 1}, {2, 1},   {1, 2},  {0, 5},
                                       {6, 0}, {3, 7}, {14, 14}, {40, 9}, {120, 250}};
  for (const auto &[rx, ry] : radii) {
    SCOPED_TRACE(::testing::Message() << "rx " << rx << " ry " << ry);
    const Region region = drawEllipse(cx, cy, rx, ry);
    EXPECT_EQ(region.left, cx - rx);
    EXPECT_EQ(region.right, cx + rx);
    EXPECT_EQ(region.top, cy - ry);
    EXPECT_EQ(region.bottom, cy + ry);
    expectConvexRows(region, cy);
    expectNearEllipse(region, cx, cy, rx, ry);
    for (const Px &p : region.pixels) {
      const int dx = p.first - cx, dy = p.second - cy;
      EXPECT_EQ(region.pixels.count({cx - dx, cy + dy}), 1u) << "no mirror of " << dx << "," << dy;
      EXPECT_EQ(region.pixels.count({cx + dx, cy - dy}), 1u) << "no mirror of " << dx << "," << dy;
      // Outline exactly where a 4-neighbour is outside, fill everywhere else.
      const bool edge = !region.pixels.count({p.first + 1, p.second}) ||
                        !region.pixels.count({p.first - 1, p.second}) ||
                        !region.pixels.count({p.first, p.second + 1}) ||
                        !region.pixels.count({p.first, p.second - 1});
      EXPECT_EQ(memory::pixel(p.first, p.second), edge ? 15 : 4) << "at " << dx << "," << dy;
    }
    ClearDevice();
  }
}

TEST_F(Raster, EqualRadiiGiveASolidRoundDisc) {
  const int cx = 400, cy = 300;
  for (int r : {0, 1, 2, 3, 5, 14, 50}) {
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    SetColor(12);
    SetFillStyle(1, 12);
    FillEllipse(cx, cy, uint16_t(r), uint16_t(r));
    Region region;
    region.pixels = drawnAll();
    ClearDevice();
    int across = 0, down = 0;
    for (const Px &p : region.pixels) {
      across += p.second == cy;
      down += p.first == cx;
      const double d = std::hypot(p.first - cx, p.second - cy);
      EXPECT_LE(d, r + 0.5) << "pixel " << p.first - cx << "," << p.second - cy;
      const int dx = p.first - cx, dy = p.second - cy;
      EXPECT_EQ(region.pixels.count({cx + dy, cy + dx}), 1u) << "not round at " << dx << "," << dy;
    }
    EXPECT_EQ(across, 2 * r + 1);
    EXPECT_EQ(down, 2 * r + 1);
    expectConvexRows(region, cy);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (std::hypot(dx, dy) <= r - 0.5) {
          EXPECT_EQ(region.pixels.count({cx + dx, cy + dy}), 1u) << "hole at " << dx << "," << dy;
        }
  }
}

// The ellipse's own definition, pixel by pixel: (x, y) belongs to the ellipse with radii rx, ry
// around (cx, cy) when (2dx / (2rx + 1))^2 + (2dy / (2ry + 1))^2 <= 1, which keeps its extent
// exactly rx by ry; a member pixel is outline when one of its four neighbours is not a member.
// Checked in 128-bit integers, so every radius the interface can pass is exact.
__extension__ typedef unsigned __int128 Exact;

// In 128 bits from the start: a long has only 32 bits on Windows.
Exact square(long v) {
  const Exact magnitude = Exact(v < 0 ? -v : v);
  return magnitude * magnitude;
}

bool inEllipse(long dx, long dy, long rx, long ry) {
  const Exact a = square(2 * rx + 1), b = square(2 * ry + 1);
  const Exact u = 4 * square(dx), v = 4 * square(dy);
  return u * b + v * a <= a * b;
}

// Compares every pixel of the area after FillEllipse(cx, cy, rx, ry) (outline 15, fill 4, or both
// in one colour as a maze marker is drawn) with the definition and reports the first difference;
// the area is cleared again either way.
void expectEllipseByDefinition(long cx, long cy, long rx, long ry, uint8_t fill = 4) {
  SetColor(15);
  SetFillStyle(1, fill);
  FillEllipse(int16_t(cx), int16_t(cy), uint16_t(rx), uint16_t(ry));
  const Canvas &area = memory::canvas();
  long badX = 0, badY = 0;
  int expected = 0, found = 0;
  for (long y = 0; y < H && expected == found; ++y) {
    const long dy = y - cy;
    const bool rowMayHit = dy >= -ry - 1 && dy <= ry + 1;
    for (long x = 0; x < W; ++x) {
      const long dx = x - cx;
      expected = 0;
      if (rowMayHit && dx >= -rx - 1 && dx <= rx + 1 && inEllipse(dx, dy, rx, ry)) {
        const bool edge = !inEllipse(dx + 1, dy, rx, ry) || !inEllipse(dx - 1, dy, rx, ry) ||
                          !inEllipse(dx, dy + 1, rx, ry) || !inEllipse(dx, dy - 1, rx, ry);
        expected = edge ? 15 : fill;
      }
      found = area.pixels[y][x];
      if (found != expected) {
        badX = dx, badY = dy;
        break;
      }
    }
  }
  ClearDevice();
  EXPECT_EQ(found, expected) << "FillEllipse(" << cx << ", " << cy << ", " << rx << ", " << ry
                             << ") filled with " << int(fill) << " at offset " << badX << ","
                             << badY;
}

TEST_F(Raster, FillEllipseMatchesItsDefinitionPixelForPixel) {
  // Every radius a maze marker has, whole and cut by each edge of the area.
  for (long r = 1; r <= 14; ++r) {
    for (int fill : {4, 15}) {
      expectEllipseByDefinition(400, 300, r, r, uint8_t(fill));
      expectEllipseByDefinition(3, 2, r, r, uint8_t(fill));
      expectEllipseByDefinition(797, 598, r, r, uint8_t(fill));
    }
  }
  struct Case {
    long x, y, rx, ry;
  };
  // Small ones in one colour, which take a path of their own.
  for (const Case &c :
       {Case{400, 300, 0, 0}, Case{400, 300, 0, 9}, Case{400, 300, 12, 0}, Case{400, 300, 3, 5},
        Case{400, 300, 15, 3}, Case{400, 300, 15, 15}, Case{400, 300, 16, 16}, Case{4, 300, 4, 15}})
    expectEllipseByDefinition(c.x, c.y, c.rx, c.ry, 15);
  // Flat, tall, large and partly or mostly outside; the last ones need more than 64 bits.
  for (const Case &c :
       {Case{400, 300, 0, 0},         Case{400, 300, 0, 9},         Case{400, 300, 12, 0},
        Case{400, 300, 1, 2},         Case{400, 300, 2, 1},         Case{400, 300, 3, 5},
        Case{400, 300, 17, 4},        Case{400, 300, 15, 3},        Case{400, 300, 4, 15},
        Case{400, 300, 15, 15},       Case{400, 300, 16, 16},       Case{400, 300, 100, 30},
        Case{400, 300, 399, 299},     Case{400, 300, 1, 299},       Case{400, 300, 399, 1},
        Case{-5, 610, 60, 25},        Case{810, -20, 200, 180},     Case{400, 300, 32767, 250},
        Case{32767, 300, 32767, 100}, Case{400, 300, 40000, 65535}, Case{-32000, 300, 32500, 100},
        Case{400, -32768, 600, 33000}})
    expectEllipseByDefinition(c.x, c.y, c.rx, c.ry);
  // And a fixed sample of others, at random centres in and around the area.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<long> xs(-100, 900), ys(-100, 700), radii(0, 400);
  for (int i = 0; i < 24; ++i) {
    const long x = xs(random), y = ys(random), rx = radii(random), ry = radii(random);
    expectEllipseByDefinition(x, y, rx, ry);
  }
}

TEST_F(Raster, ExtremeEllipsesAreClippedWithoutStrayPixels) {
  // Centres far outside or radii past the area: either nothing or whole rows of fill colour.
  EXPECT_TRUE(drawEllipse(-32768, -32768, 32767, 32767).pixels.empty());
  EXPECT_TRUE(drawEllipse(32767, 300, 31967, 100).pixels.empty());
  // Reaching exactly to the left edge: the tip there is the single pixel on the middle row.
  const Region tip = drawEllipse(32767, 300, 32767, 100);
  EXPECT_EQ(tip.left, 0);
  EXPECT_EQ(tip.right, W - 1);
  for (int y = 0; y < H; ++y) EXPECT_EQ(tip.pixels.count({0, y}), y == 300 ? 1u : 0u) << y;
  expectNearEllipse(tip, 32767, 300, 32767, 100);
  ClearDevice();
  for (const auto &[x, y, r] : {std::tuple{400, 300, 32767}, std::tuple{400, 300, 65535},
                                std::tuple{32767, 32767, 65535}, std::tuple{-32768, 0, 65535}}) {
    SetColor(15);
    SetFillStyle(1, 4);
    FillEllipse(int16_t(x), int16_t(y), uint16_t(r), uint16_t(r));
    for (int py = 0; py < H; ++py)
      for (int px = 0; px < W; ++px) ASSERT_EQ(memory::pixel(px, py), 4) << px << "," << py;
    ClearDevice();
  }
  // A wide ellipse whose right end reaches into the area.
  const Region region = drawEllipse(-32000, 300, 32500, 100);
  EXPECT_EQ(region.left, 0);
  EXPECT_EQ(region.right, 500);
  EXPECT_EQ(region.top + region.bottom, 600);
  expectConvexRows(region, 300);
  expectNearEllipse(region, -32000, 300, 32500, 100);
  for (const Px &p : region.pixels) {
    EXPECT_EQ(region.pixels.count({p.first, 600 - p.second}), 1u) << p.first << "," << p.second;
  }
  EXPECT_EQ(memory::pixel(500, 300), 15);
  EXPECT_EQ(memory::pixel(0, 300), 4);
  expectSettings(15, 4);
}

}  // namespace
