// The menu icons of the two programs, drawn at build time by the programs' own code on the memory
// backend: a small maze with its traced way, a few cities with their tour. It writes one PNG per
// call and runs on the build machine only; nothing of it is installed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graph.h"
#include "maze/drawing.h"
#include "maze/generator.h"
#include "maze/grid.h"
#include "maze/session.h"
#include "memory.h"
#include "tour/session.h"
#include "tour/tour.h"

namespace {

// Fixed seeds, chosen by looking at the pictures: a way that winds through the maze, cities
// spread over the whole square.
constexpr uint32_t MAZE_SEED = 12;
constexpr uint32_t TOUR_SEED = 1;
// Draws of a city position before the tour picture gives up, far more than any size needs.
constexpr int MAX_TRIES = 1000000;

// The picture is drawn at `native` pixels a side in the top left corner of the drawing area and
// shown `scale` times as large, so that 1-pixel walls and lines stay visible in a large icon.
struct Layout {
  int native;
  int scale;
};

Layout layoutFor(int size) {
  return size <= 64 ? Layout{size, 1} : Layout{size / 2, 2};
}

// Returns the side of the square drawn: the maze's grid, centred by the caller.
int drawMaze(int native) {
  const bool small = native < 64;
  columns = rows = small ? 4 : 6;
  // Cells as large as the menu icons' (48 and 256 pixels) where they fit, smaller where not.
  cellSize = uint16_t(std::min(small ? 11 : 19, (native - 1) / columns));
  halfCell = uint16_t(cellSize / 2);
  walkLimit = 10;  // corridors of middle length, neither a comb nor one long snake
  drawGrid();
  clearMaze();
  SeedRandom(MAZE_SEED);
  growMaze();
  // The round as the game plays it: the openings, a walk given up at once, the trace, and the key
  // read after it.
  memory::pushKeys({CODE_ESC, ' '});
  playRound();
  return columns * cellSize + 1;
}

// Cities at least `spacing` pixels apart inside a square of side `side`, then the round's tour
// through them, drawn in the program's order and colours.
int drawTourPicture(int native) {
  const bool small = native < 64;
  const int side = native - (small ? 4 : 12);
  // The menu icons' spacing (48 and 256 pixels) where it fits, narrower with the side where not,
  // and fewer cities where even that leaves no room: a square of side 12 holds four.
  const int count = side < 20 ? 4 : small ? 7 : 14;
  const double spacing =
      small ? std::min(12.0, side * 12.0 / 44) : std::min(24.0, side * 24.0 / 116);
  const int margin = CITY_RADIUS + 1;
  SeedRandom(TOUR_SEED);
  tourCount = pendingCount = 0;
  Point cities[CITY_COUNT + 1];
  int made = 0;
  for (int tries = 0; made < count; ++tries) {
    if (tries == MAX_TRIES) {
      std::fprintf(stderr, "icon_tool: no room for %d cities %g apart in %d pixels\n", count,
                   spacing, side);
      std::exit(1);
    }
    const Point city{double(margin + int(Random(uint32_t(side - 2 * margin)))),
                     double(margin + int(Random(uint32_t(side - 2 * margin))))};
    bool apart = true;
    for (int i = 1; i <= made; ++i) apart = apart && pointDistance(city, cities[i]) >= spacing;
    if (apart) cities[++made] = city;
  }
  SetColor(RGBColor(255, 255, 0));
  for (int i = 1; i <= count; ++i) {
    Circle(int16_t(cities[i].x), int16_t(cities[i].y), CITY_RADIUS);
    if (i <= INITIAL_TOUR_SIZE)
      tour[++tourCount] = cities[i];
    else
      pending[++pendingCount] = cities[i];
  }
  buildTour();
  SetColor(RGBColor(255, 128, 128));
  drawTour();
  return side;
}

// How much of an icon pixel lies inside the rounded square that frames the picture, from 4 x 4
// samples: the window's black drawing area with its corners rounded.
uint8_t frameCoverage(int x, int y, int size) {
  const double radius = size / 16.0;
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      const double cx = px < radius ? radius : px > size - radius ? size - radius : px;
      const double cy = py < radius ? radius : py > size - radius ? size - radius : py;
      const double dx = px - cx, dy = py - cy;
      inside += dx * dx + dy * dy <= radius * radius;
    }
  return uint8_t(inside * 255 / 16);
}

// PNG without compression: zlib's stored blocks need only the CRC-32 and Adler-32 sums.
uint32_t crc32(const uint8_t *data, size_t length, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBig32(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t> &out, const char *kind, const std::vector<uint8_t> &body) {
  putBig32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), body.begin(), body.end());
  putBig32(out, crc32(out.data() + start, out.size() - start));
}

// Rows of 8-bit RGBA pixels, each behind its filter byte 0, as one PNG file.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t> &rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
    const bool last = at + length == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(length));
    zlib.push_back(uint8_t(length >> 8));
    zlib.push_back(uint8_t(~length));
    zlib.push_back(uint8_t(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
    at += length;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  putBig32(zlib, b << 16 | a);

  std::vector<uint8_t> header;
  putBig32(header, uint32_t(width));
  putBig32(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlib);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char **argv) {
  const int size = argc == 4 ? std::atoi(argv[2]) : 0;
  const bool maze = argc == 4 && std::strcmp(argv[1], "sinuaro") == 0;
  if (size < 16 || size > 512 || (!maze && std::strcmp(argv[1], "orbilan") != 0)) {
    std::fprintf(stderr, "usage: %s orbilan|sinuaro SIZE FILE.png (SIZE 16 .. 512)\n", argv[0]);
    return 2;
  }
  const Layout layout = layoutFor(size);
  memory::reset();
  memory::setLogging(false);
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, maze ? "SINUARO" : "ORBILAN");
  const int side = maze ? drawMaze(layout.native) : drawTourPicture(layout.native);
  const int offset = (layout.native - side) / 2;

  const Rgb *palette = defaultPalette();
  const Canvas &area = memory::canvas();
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int nx = x / layout.scale - offset, ny = y / layout.scale - offset;
      const bool drawn = nx >= 0 && ny >= 0 && nx < side && ny < side;
      const Rgb color = palette[drawn ? area.pixels[ny][nx] : 0];
      uint8_t *pixel = &rgba[(size_t(y) * size + x) * 4];
      pixel[0] = color.r, pixel[1] = color.g, pixel[2] = color.b;
      pixel[3] = frameCoverage(x, y, size);
    }
  CloseGraph();

  const std::vector<uint8_t> png = encodePng(size, size, rgba);
  FILE *file = std::fopen(argv[3], "wb");
  if (file == nullptr || std::fwrite(png.data(), 1, png.size(), file) != png.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
