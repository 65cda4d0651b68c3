// The yardstick of the pace on the SDL2 window backend, run by scripts/bench.sh: the drawing rate
// at a speed, and the program waiting for a key at that speed. Not a benchmark of the drawing and
// not a program anyone plays: it sets the speed through the backend's side of the pace
// (backend.h), as the window's mouse wheel does, and draws nothing but short lines.
// Usage: pace_window SPEED INTERVALS, SPEED as paceSetSpeed takes it (-10 for 1/1024 x, 3 for
// 8 x). It opens its window and waits for a key; at each key but Esc it draws INTERVALS + 1 lines
// and prints two figures: the seconds from the key's return from ReadKey, where the pace's budget
// starts afresh, to the last line's return, and the calls a second of a least-squares line
// through every line's return. The first line goes at once and each later batch of the pacing
// rule waits for the budget of the one before, so with INTERVALS a whole number of batches the
// seconds are INTERVALS call times, less whatever the drawing runs ahead of its budget at the end
// (up to a display frame). Esc closes the window.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "graph.h"

namespace {

// A line 4 pixels long in the drawing colour, a wall segment's length, at a place of its own for
// each of a window's worth of lines, so that every line changes what the window shows.
void drawLine(long i) {
  const int16_t x = int16_t(i % 199 * 4), y = int16_t(i / 199 % 600);
  SetColor(uint16_t(1 + i % 15));
  Line(x, y, int16_t(x + 3), y);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pace_window SPEED INTERVALS\n");
    return 2;
  }
  const int speed = std::atoi(argv[1]);
  const long intervals = std::atol(argv[2]);
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "PACE WINDOW");
  paceSetSpeed(speed);
  long drawn = 0;
  while (ReadKey() != CODE_ESC) {
    const auto began = std::chrono::steady_clock::now();
    // The least-squares line through the moments the calls returned, (seconds since the key,
    // calls drawn), kept as running sums.
    double st = 0, sn = 0, stt = 0, stn = 0, seconds = 0;
    for (long i = 0; i <= intervals; ++i) {
      drawLine(drawn++);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      const double n = double(i + 1);
      st += seconds;
      sn += n;
      stt += seconds * seconds;
      stn += seconds * n;
    }
    const double points = double(intervals + 1);
    const double slope = (stn - st * sn / points) / (stt - st * st / points);
    std::printf("%.9f %.3f\n", seconds, slope);
    std::fflush(stdout);
  }
  CloseGraph();
  return 0;
}
