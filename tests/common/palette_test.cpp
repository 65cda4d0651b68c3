// The default palette: the entries both programs name, the RGB lookup, and the layout of the
// 256 entries (classic colours, grey ramp, hue rings, black tail), checked entry by entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "graph.h"

namespace {

struct Entry {
  int index;
  int r, g, b;
};

void expectEntry(const Entry &e) {
  const Rgb &c = defaultPalette()[e.index];
  EXPECT_EQ(c.r, e.r) << "entry " << e.index;
  EXPECT_EQ(c.g, e.g) << "entry " << e.index;
  EXPECT_EQ(c.b, e.b) << "entry " << e.index;
}

TEST(Palette, EntriesTheProgramsName) {
  const Entry named[] = {
      {0, 0, 0, 0}, {4, 168, 0, 0}, {15, 252, 252, 252}, {44, 252, 252, 0}, {64, 252, 124, 124},
  };
  for (const Entry &e : named) expectEntry(e);
}

TEST(Palette, RgbLookupTakesTheNearestEntryAndTheFirstOnATie) {
  EXPECT_EQ(RGBColor(255, 255, 0), 44);
  EXPECT_EQ(RGBColor(255, 128, 128), 64);
  // Black is entry 0, 16 and 248..255; white is 15 and 31.
  EXPECT_EQ(RGBColor(0, 0, 0), 0);
  EXPECT_EQ(RGBColor(255, 255, 255), 15);
  // Every entry's own colour leads back to the first entry of that colour.
  const Rgb *palette = defaultPalette();
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    int first = 0;
    while (palette[first].r != palette[i].r || palette[first].g != palette[i].g ||
           palette[first].b != palette[i].b)
      ++first;
    EXPECT_EQ(RGBColor(palette[i].r, palette[i].g, palette[i].b), first) << "entry " << i;
  }
}

TEST(Palette, ClassicColorsGreyRampAndBlackTail) {
  const int classic[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    expectEntry({i, classic[i][0] * 4, classic[i][1] * 4, classic[i][2] * 4});
    expectEntry({16 + i, grey[i] * 4, grey[i] * 4, grey[i] * 4});
  }
  for (int i = 248; i < PALETTE_SIZE; ++i) expectEntry({i, 0, 0, 0});
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const Rgb &c = defaultPalette()[i];
    EXPECT_TRUE(c.r % 4 == 0 && c.g % 4 == 0 && c.b % 4 == 0) << "entry " << i;
  }
}

// Hue in degrees, measured from blue (240) onwards, so that one ring reads 0 .. 345.
double hueFromBlue(const Rgb &c) {
  const double r = c.r, g = c.g, b = c.b;
  const double hi = std::fmax(r, std::fmax(g, b)), lo = std::fmin(r, std::fmin(g, b));
  double hue;
  if (hi == r)
    hue = 60 * (g - b) / (hi - lo);
  else if (hi == g)
    hue = 60 * ((b - r) / (hi - lo) + 2);
  else
    hue = 60 * ((r - g) / (hi - lo) + 4);
  return std::fmod(hue - 240 + 720, 360);
}

TEST(Palette, NineRingsOfTwentyFourHues) {
  const int brightness[9] = {252, 252, 252, 112, 112, 112, 64, 64, 64};
  const Rgb *palette = defaultPalette();
  int previousLowest = -1;
  for (int ring = 0; ring < 9; ++ring) {
    const Rgb *hues = palette + 32 + ring * 24;
    const int lowest = std::min(hues[0].r, std::min(hues[0].g, hues[0].b));
    // Within a brightness group the three rings go from full to weak saturation.
    if (ring % 3 == 0)
      EXPECT_EQ(lowest, 0) << "ring " << ring;
    else
      EXPECT_GT(lowest, previousLowest) << "ring " << ring;
    previousLowest = lowest;
    for (int k = 0; k < 24; ++k) {
      const Rgb &c = hues[k];
      EXPECT_EQ(std::max(c.r, std::max(c.g, c.b)), brightness[ring])
          << "ring " << ring << " hue " << k;
      EXPECT_EQ(std::min(c.r, std::min(c.g, c.b)), lowest) << "ring " << ring << " hue " << k;
      if (k > 0) {
        EXPECT_GT(hueFromBlue(c), hueFromBlue(hues[k - 1])) << "ring " << ring << " hue " << k;
      }
    }
    // Blue, magenta, red, yellow, green, cyan, every fourth hue.
    for (int sixth = 0; sixth < 6; ++sixth)
      EXPECT_NEAR(hueFromBlue(hues[sixth * 4]), sixth * 60, 1e-9) << "ring " << ring;
  }
}

}  // namespace
