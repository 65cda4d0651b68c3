// The scale arithmetic of the window backends, on numbers alone; see window_scale.h. It reads
// no environment, screen or window: the backends do, and pass what they found.
#include "window_scale.h"

#include <algorithm>
#include <cstdlib>

#include "canvas.h"

PicturePlace fitPicture(int width, int height) {
  const int fits = std::min(width / CANVAS_WIDTH, height / CANVAS_HEIGHT);
  const int scale = std::max(1, std::min(MAX_SCALE, fits));
  return PicturePlace{scale, std::max(0, (width - CANVAS_WIDTH * scale) / 2),
                      std::max(0, (height - CANVAS_HEIGHT * scale) / 2)};
}

int x11WantedScale(const char *gdkScale, double xftDpi) {
  const double factor = gdkScale != nullptr && *gdkScale != 0
                            ? double(std::strtol(gdkScale, nullptr, 10))
                            : xftDpi / DOTS_PER_INCH_AT_SCALE_1;
  return factor >= MAX_SCALE ? MAX_SCALE : factor >= 1 ? int(factor) : 1;
}

int win32WantedScale(int dpi) {
  if (dpi < 2 * DOTS_PER_INCH_AT_SCALE_1) return 1;
  return std::min(MAX_SCALE, dpi / DOTS_PER_INCH_AT_SCALE_1);
}

int fittingScale(int wanted, int frameWidth, int frameHeight, int workWidth, int workHeight) {
  int scale = wanted;
  while (scale > 1 && (CANVAS_WIDTH * scale + frameWidth > workWidth ||
                       CANVAS_HEIGHT * scale + frameHeight > workHeight))
    --scale;
  return scale;
}
