// The window probe's twin on the memory backend: draws the same test picture and writes it as
// RGB through the palette to a binary PPM file, the picture the window must show.
//
//   platform_probe_memory OUTPUT.ppm
#include <cstdio>

#include "canvas.h"
#include "graph.h"
#include "memory.h"
#include "probe_picture.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: platform_probe_memory OUTPUT.ppm\n");
    return 2;
  }
  memory::reset();
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "PLATFORM PROBE");
  drawProbePicture();
  std::FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", CANVAS_WIDTH, CANVAS_HEIGHT);
  const Rgb *palette = defaultPalette();
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const Rgb &c = palette[memory::pixel(x, y)];
      const unsigned char rgb[3] = {c.r, c.g, c.b};
      std::fwrite(rgb, 1, 3, out);
    }
  CloseGraph();
  return std::fclose(out) == 0 ? 0 : 1;
}
