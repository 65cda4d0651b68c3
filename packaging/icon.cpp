// The menu icons of the two programs, drawn at build time by the programs' own code on the memory
// backend: a small maze with its traced way, a few cities with their tour. It writes one PNG, or
// one Windows icon with every size, per call and runs on the build machine only; nothing of it is
// installed.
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
// Draws of a city position before the tour picture gives up, far more than any size needs, and
// draws in a row without a place before it starts over.
constexpr int MAX_TRIES = 1000000;
constexpr int RESTART_AFTER = 10000;

// The picture is drawn at `native` pixels a side in the top left corner of the drawing area and
// shown `scale` times as large, so that 1-pixel walls and lines stay visible in a large icon.
struct Layout {
  int native;
  int scale;
};

Layout layoutFor(int size) {
  return size <= 64 ? Layout{size, 1} : Layout{size / 2, 2};
}

// The sizes of the Windows icon.
constexpr int ICO_SIZES[] = {16, 32, 48, 256};

// Returns the side of the square drawn: the maze's grid, centred by the caller.
int drawMaze(int native) {
  const bool small = native < 64;
  // The smallest icons get fewer, larger cells, so that walls and discs stay apart.
  columns = rows = native < 24 ? 3 : small ? 4 : 6;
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
  // The smallest icons show four cities over the whole square, far enough apart to stay four
  // rings; elsewhere the menu icons' spacing (48 and 256 pixels) where it fits, narrower with the
  // side where not.
  const bool tiny = native < 24;
  const int side = tiny ? native : native - (small ? 4 : 12);
  const int count = tiny ? 4 : small ? 7 : 14;
  const double spacing = tiny    ? 7.0
                         : small ? std::min(12.0, side * 12.0 / 44)
                                 : std::min(24.0, side * 24.0 / 116);
  const int margin = CITY_RADIUS + 1;
  SeedRandom(TOUR_SEED);
  tourCount = pendingCount = 0;
  Point cities[CITY_COUNT + 1];
  // Placing one city after another can leave no room for the last; then it starts over.
  int made = 0, missed = 0;
  for (int tries = 0; made < count; ++tries) {
    if (tries == MAX_TRIES) {
      std::fprintf(stderr, "icon_tool: no room for %d cities %g apart in %d pixels\n", count,
                   spacing, side);
      std::exit(1);
    }
    if (++missed > RESTART_AFTER) made = 0, missed = 0;
    const Point city{double(margin + int(Random(uint32_t(side - 2 * margin)))),
                     double(margin + int(Random(uint32_t(side - 2 * margin))))};
    bool apart = true;
    for (int i = 1; i <= made; ++i) apart = apart && pointDistance(city, cities[i]) >= spacing;
    if (apart) cities[++made] = city, missed = 0;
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

uint32_t crc32(const uint8_t *data, size_t length, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Deflate with the fixed Huffman codes and a greedy search for repeats: the pictures are large
// runs of black, rows shown twice and pixels shown twice, which repeats find without any tuned
// codes. Written here so that the tool needs no library.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t> &out) : out_(out) {}
  // Extra bits and header fields, least significant bit first.
  void bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bit((value >> i) & 1u);
  }
  // Huffman codes, most significant bit first.
  void code(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1u);
  }
  void flush() {
    if (used_ > 0) out_.push_back(byte_);
    byte_ = 0, used_ = 0;
  }

 private:
  void bit(uint32_t b) {
    byte_ = uint8_t(byte_ | b << used_);
    if (++used_ == 8) flush();
  }
  std::vector<uint8_t> &out_;
  uint8_t byte_ = 0;
  int used_ = 0;
};

void putSymbol(BitWriter &writer, int symbol) {
  if (symbol < 144)
    writer.code(uint32_t(0x30 + symbol), 8);
  else if (symbol < 256)
    writer.code(uint32_t(0x190 + symbol - 144), 9);
  else if (symbol < 280)
    writer.code(uint32_t(symbol - 256), 7);
  else
    writer.code(uint32_t(0xC0 + symbol - 280), 8);
}

void putMatch(BitWriter &writer, int length, int distance) {
  static const int LENGTH_BASE[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int DISTANCE_BASE[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  int code = 28;
  while (LENGTH_BASE[code] > length) --code;
  putSymbol(writer, 257 + code);
  writer.bits(uint32_t(length - LENGTH_BASE[code]), LENGTH_EXTRA[code]);
  code = 29;
  while (DISTANCE_BASE[code] > distance) --code;
  writer.code(uint32_t(code), 5);
  writer.bits(uint32_t(distance - DISTANCE_BASE[code]), code < 4 ? 0 : code / 2 - 1);
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t> &data) {
  constexpr int WINDOW = 32768, MIN_MATCH = 3, MAX_MATCH = 258, MAX_CHAIN = 64;
  constexpr uint32_t HASH_SIZE = 1u << 15;
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter writer(out);
  writer.bits(1, 1);  // the last block
  writer.bits(1, 2);  // fixed Huffman codes
  std::vector<int> head(HASH_SIZE, -1), previous(data.size(), -1);
  const int size = int(data.size());
  auto hashAt = [&](int at) {
    return (uint32_t(data[at]) << 10 ^ uint32_t(data[at + 1]) << 5 ^ data[at + 2]) % HASH_SIZE;
  };
  auto remember = [&](int at) {
    if (at + MIN_MATCH > size) return;
    const uint32_t hash = hashAt(at);
    previous[at] = head[hash];
    head[hash] = at;
  };
  for (int at = 0; at < size;) {
    int bestLength = 0, bestDistance = 0;
    if (at + MIN_MATCH <= size) {
      const int longest = size - at < MAX_MATCH ? size - at : MAX_MATCH;
      int tries = MAX_CHAIN;
      for (int from = head[hashAt(at)]; from >= 0 && at - from <= WINDOW && tries-- > 0;
           from = previous[from]) {
        int length = 0;
        while (length < longest && data[from + length] == data[at + length]) ++length;
        if (length > bestLength) bestLength = length, bestDistance = at - from;
        if (length == longest) break;
      }
    }
    if (bestLength >= MIN_MATCH) {
      putMatch(writer, bestLength, bestDistance);
      for (int i = 0; i < bestLength; ++i) remember(at + i);
      at += bestLength;
    } else {
      putSymbol(writer, data[at]);
      remember(at++);
    }
  }
  putSymbol(writer, 256);
  writer.flush();
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) a = (a + byte) % 65521, b = (b + a) % 65521;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t((b << 16 | a) >> shift));
  return out;
}

void putBig32(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putLittle(std::vector<uint8_t> &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putChunk(std::vector<uint8_t> &out, const char *kind, const std::vector<uint8_t> &body) {
  putBig32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), body.begin(), body.end());
  putBig32(out, crc32(out.data() + start, out.size() - start));
}

// Rows of 8-bit RGBA pixels, each behind its filter byte 0, as one PNG file.
std::vector<uint8_t> encodePng(int size, const std::vector<uint8_t> &rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * size * 4, rgba.begin() + (y + 1) * size * 4);
  }
  std::vector<uint8_t> header;
  putBig32(header, uint32_t(size));
  putBig32(header, uint32_t(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibCompress(raw));
  putChunk(png, "IEND", {});
  return png;
}

// An icon image as Windows has always stored one: a bitmap header of twice the height, the
// BGRA rows from the bottom up, then the 1-bit mask of the transparent pixels, each mask row
// padded to 32 bits.
std::vector<uint8_t> encodeIconBitmap(int size, const std::vector<uint8_t> &rgba) {
  const int maskStride = (size + 31) / 32 * 4;
  std::vector<uint8_t> bitmap;
  putLittle(bitmap, 40, 4);  // BITMAPINFOHEADER
  putLittle(bitmap, uint32_t(size), 4);
  putLittle(bitmap, uint32_t(2 * size), 4);
  putLittle(bitmap, 1, 2);   // planes
  putLittle(bitmap, 32, 2);  // bits per pixel
  putLittle(bitmap, 0, 4);   // BI_RGB
  putLittle(bitmap, uint32_t(size * size * 4 + maskStride * size), 4);
  putLittle(bitmap, 0, 16);  // resolution, palette size, important colours
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const uint8_t *pixel = &rgba[(size_t(y) * size + x) * 4];
      bitmap.insert(bitmap.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
    }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(size_t(maskStride), 0);
    for (int x = 0; x < size; ++x)
      if (rgba[(size_t(y) * size + x) * 4 + 3] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> x % 8);
    bitmap.insert(bitmap.end(), row.begin(), row.end());
  }
  return bitmap;
}

// A Windows icon file holding every size: bitmaps for the small ones, which every version of
// Windows reads, and PNG for 256, as Windows has read it since Vista.
std::vector<uint8_t> encodeIco(const std::vector<std::vector<uint8_t>> &pictures) {
  std::vector<std::vector<uint8_t>> images;
  for (size_t i = 0; i < pictures.size(); ++i)
    images.push_back(ICO_SIZES[i] < 256 ? encodeIconBitmap(ICO_SIZES[i], pictures[i])
                                        : encodePng(ICO_SIZES[i], pictures[i]));
  std::vector<uint8_t> ico;
  putLittle(ico, 0, 2);
  putLittle(ico, 1, 2);  // an icon, not a cursor
  putLittle(ico, uint32_t(images.size()), 2);
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = ICO_SIZES[i];
    ico.push_back(uint8_t(size % 256));  // 0 stands for 256
    ico.push_back(uint8_t(size % 256));
    putLittle(ico, 0, 2);  // no palette, reserved
    putLittle(ico, 1, 2);  // planes
    putLittle(ico, 32, 2);
    putLittle(ico, uint32_t(images[i].size()), 4);
    putLittle(ico, offset, 4);
    offset += uint32_t(images[i].size());
  }
  for (const std::vector<uint8_t> &image : images)
    ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

// The program's picture at one size, as rows of RGBA pixels.
std::vector<uint8_t> drawIcon(bool maze, int size) {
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
  return rgba;
}

bool endsWith(const char *text, const char *end) {
  const size_t length = std::strlen(text), endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool maze = argc >= 3 && std::strcmp(argv[1], "sinuaro") == 0;
  const bool known = maze || (argc >= 3 && std::strcmp(argv[1], "orbilan") == 0);
  const bool ico = argc == 3 && endsWith(argv[2], ".ico");
  const int size = argc == 4 ? std::atoi(argv[2]) : 0;
  if (!known || (!ico && (argc != 4 || size < 16 || size > 512))) {
    std::fprintf(stderr,
                 "usage: %s orbilan|sinuaro SIZE FILE.png (SIZE 16 .. 512)\n"
                 "       %s orbilan|sinuaro FILE.ico (every size in one Windows icon)\n",
                 argv[0], argv[0]);
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (ico) {
    std::vector<std::vector<uint8_t>> pictures;
    for (int each : ICO_SIZES) pictures.push_back(drawIcon(maze, each));
    bytes = encodeIco(pictures);
  } else {
    bytes = encodePng(size, drawIcon(maze, size));
  }
  const char *path = argv[argc - 1];
  FILE *file = std::fopen(path, "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
