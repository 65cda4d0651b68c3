/*
 * Spot-checks channel values in the default palette and the indices RGBColor returns for two
 * colours.
 */
#include <gtest/gtest.h>

#include "graph.h"
#include "memory.h"

TEST(Palette, NamedEntriesAndLookups) {
  const Rgb *p = defaultPalette();
  EXPECT_EQ(p[4].r, 168);
  EXPECT_EQ(p[44].g, 252);
  EXPECT_EQ(p[64].g, 124);
  EXPECT_EQ(RGBColor(255, 255, 0), 44);
  EXPECT_EQ(RGBColor(255, 128, 128), 64);
}
