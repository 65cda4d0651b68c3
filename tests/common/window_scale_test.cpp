// The window backends' scale rules, from what a desktop reports to the multiple a window opens at
// and where the picture lies in full screen. Each expected value is worked out by hand from the
// rule as the backends document it, not from the arithmetic.
#include "window_scale.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  int width, height;
  PicturePlace expected;
};

TEST(FitPicture, LargestWholeMultipleUpToFourCentred) {
  const FitCase cases[] = {
      {800, 600, {1, 0, 0}},          // the area's own size
      {1600, 1200, {2, 0, 0}},        // exactly twice
      {1601, 1199, {1, 400, 299}},    // one row short of twice: once, centred
      {1920, 1080, {1, 560, 240}},    // a 1080p monitor: too low for twice
      {2000, 1250, {2, 200, 25}},     // odd room left: split, rounded down
      {3840, 2160, {3, 720, 180}},    // 4K: the height allows three times
      {6400, 4800, {4, 1600, 1200}},  // room for eight times: never more than four
      {799, 599, {1, 0, 0}},          // smaller than the area: once, from the corner
      {0, 0, {1, 0, 0}},              // no drawable yet
  };
  for (const FitCase &c : cases) {
    const PicturePlace place = fitPicture(c.width, c.height);
    EXPECT_EQ(place.scale, c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(place.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(place.y, c.expected.y) << c.width << " x " << c.height;
  }
}

struct X11Case {
  const char *gdkScale;
  double xftDpi;
  int expected;
};

TEST(X11WantedScale, GdkScaleElseXftDpiRoundedDownFromOneToFour) {
  const X11Case cases[] = {
      {nullptr, 0, 1},      // nothing set
      {nullptr, 96, 1},     // 100 %
      {nullptr, 144, 1},    // 150 %: no fractions, rounded down
      {nullptr, 191.9, 1},  // just short of 200 %
      {nullptr, 192, 2},    // 200 %
      {nullptr, 288, 3},    // 300 %
      {nullptr, 960, 4},    // ten times: at most four
      {nullptr, 48, 1},     // below 100 %: at least one
      {"2", 96, 2},         // GDK_SCALE wins over Xft.dpi, either way
      {"1", 384, 1},        //
      {"", 192, 2},         // an empty GDK_SCALE is not set
      {"3x", 96, 3},        // the number it starts with
      {"abc", 288, 1},      // no number: 1, as GTK takes it
      {"0", 288, 1},        //
      {"-2", 288, 1},       //
      {"7", 96, 4},         // at most four
  };
  for (const X11Case &c : cases)
    EXPECT_EQ(x11WantedScale(c.gdkScale, c.xftDpi), c.expected)
        << "GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)") << " Xft.dpi=" << c.xftDpi;
}

TEST(Win32WantedScale, OneToOneBelowTwoHundredPercentThenTheWholeMultiple) {
  const int cases[][2] = {
      {96, 1},  {120, 1}, {144, 1}, {191, 1},  // 100 % to just below 200 %
      {192, 2}, {240, 2}, {287, 2},            // 200 % to just below 300 %: twice
      {288, 3}, {384, 4}, {480, 4}, {768, 4},  // at most four
      {0, 1},                                  // a DPI Windows could not tell
  };
  for (const auto &c : cases) EXPECT_EQ(win32WantedScale(c[0]), c[1]) << "dpi " << c[0];
}

struct FittingCase {
  int wanted, frameWidth, frameHeight, workWidth, workHeight;
  int expected;
};

TEST(FittingScale, LargestUpToWantedWhoseWindowWithItsFrameFits) {
  const FittingCase cases[] = {
      {2, 0, 0, 1600, 1200, 2},    // exactly fits
      {2, 0, 0, 1599, 1200, 1},    // one column short
      {2, 0, 0, 1600, 1199, 1},    // one row short
      {2, 10, 30, 1610, 1230, 2},  // the frame counted on both axes
      {2, 10, 30, 1610, 1229, 1},  //
      {2, 11, 30, 1610, 1230, 1},  //
      {4, 0, 0, 2400, 1800, 3},    // shrinks step by step to what fits
      {4, 0, 0, 3200, 2400, 4},    //
      {4, 0, 0, 9999, 9999, 4},    // never above what was wanted
      {3, 20, 40, 100, 100, 1},    // nothing fits: still once
      {1, 20, 40, 100, 100, 1},    //
  };
  for (const FittingCase &c : cases)
    EXPECT_EQ(fittingScale(c.wanted, c.frameWidth, c.frameHeight, c.workWidth, c.workHeight),
              c.expected)
        << "wanted " << c.wanted << ", frame " << c.frameWidth << " x " << c.frameHeight
        << ", work area " << c.workWidth << " x " << c.workHeight;
}

// The whole rule each system's window opens by, on desktops people have.
TEST(OpeningScale, DesktopsAsTheyComeWithTheirFramesAndTaskbars) {
  // Windows at 200 % on a 4K monitor, frame 16 x 39 (at 192 dpi), taskbar 96 high: twice.
  EXPECT_EQ(fittingScale(win32WantedScale(192), 16, 39, 3840, 2064), 2);
  // Windows at 200 % on a 1080p monitor: twice would not fit, so 1:1 rather than a fraction.
  EXPECT_EQ(fittingScale(win32WantedScale(192), 16, 39, 1920, 1032), 1);
  // Windows at 400 % on a 4K monitor: three times fits, four does not.
  EXPECT_EQ(fittingScale(win32WantedScale(384), 32, 78, 3840, 2032), 3);
  // X11 with Xft.dpi 192 and a 1600 x 1200 screen under a window manager's frame: once.
  EXPECT_EQ(fittingScale(x11WantedScale(nullptr, 192), 2, 24, 1600, 1200), 1);
  // X11 with GDK_SCALE=2 on a 4K screen with a panel: twice.
  EXPECT_EQ(fittingScale(x11WantedScale("2", 0), 2, 24, 3840, 2124), 2);
}

}  // namespace
