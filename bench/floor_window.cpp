// The floor that scripts/bench.sh sets the maze game's animation against: the least SDL2 program
// that shows the same stream of small changes as a growing maze of cell size 5. It draws the red
// grid of 5-pixel cells, then erases 20,000 random wall segments a second, 4 pixels each, straight
// into the window surface, and presents each display frame's segments, only those, at 60 Hz.
// No drawing area of its own, no palette, no second thread, no lock. Not a benchmark itself.
// Usage: floor_window [SECONDS [key]]: how long the stream runs (default 1.09 s, a whole maze's
// 21,799 segments); with "key", the stream starts at the first key press after the grid is shown,
// as a maze's trace starts at Esc. Afterwards it waits, presenting nothing, until it is closed or
// sent SIGTERM.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int WIDTH = 800, HEIGHT = 600, CELL = 5, COLUMNS = 200, ROWS = 109;
constexpr int SEGMENTS_PER_SECOND = 20000;
constexpr int FRAMES_PER_SECOND = 60;

void fill(SDL_Surface *surface, int x, int y, int w, int h, Uint32 color) {
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(surface, &r, color);
}

}  // namespace

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.09;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window *window = SDL_CreateWindow("FLOOR WINDOW", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
  SDL_Surface *surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
    SDL_Quit();
    return 2;
  }
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const Uint32 red = SDL_MapRGB(surface->format, 168, 0, 0);
  SDL_FillRect(surface, nullptr, black);
  for (int i = 0; i <= COLUMNS && i * CELL < WIDTH; ++i)
    fill(surface, i * CELL, 0, 1, ROWS * CELL + 1, red);
  for (int j = 0; j <= ROWS; ++j) fill(surface, 0, j * CELL, WIDTH, 1, red);
  SDL_UpdateWindowSurface(window);
  bool running = true;
  if (argc > 2 && std::strcmp(argv[2], "key") == 0) {
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_KEYDOWN) {
      if (event.type == SDL_QUIT) {
        running = false;
        break;
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        SDL_UpdateWindowSurface(window);
    }
  }

  std::mt19937 random(5);
  std::uniform_int_distribution<int> columns(0, COLUMNS - 1), rows(0, ROWS - 1), sides(0, 1);
  const long total = long(seconds * SEGMENTS_PER_SECOND);
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 began = SDL_GetPerformanceCounter();
  SDL_Rect changed[SEGMENTS_PER_SECOND / FRAMES_PER_SECOND + 2];
  long sent = 0;
  for (long frame = 1; running && sent < total; ++frame) {
    // The segments due by the end of this frame.
    long due = long(double(frame) * SEGMENTS_PER_SECOND / FRAMES_PER_SECOND);
    if (due > total) due = total;
    int count = 0;
    for (; sent < due; ++sent) {
      const int x0 = columns(random) * CELL, y0 = rows(random) * CELL;
      SDL_Rect r = sides(random) ? SDL_Rect{x0 + CELL, y0 + 1, 1, CELL - 1}
                                 : SDL_Rect{x0 + 1, y0 + CELL, CELL - 1, 1};
      if (r.x >= WIDTH) continue;  // the grid runs past the right edge, as the maze's does
      SDL_FillRect(surface, &r, black);
      changed[count++] = r;
    }
    if (count > 0) SDL_UpdateWindowSurfaceRects(window, changed, count);
    const Uint64 next = began + Uint64(double(frame) * double(frequency) / FRAMES_PER_SECOND);
    const Uint64 now = SDL_GetPerformanceCounter();
    SDL_Event event;
    const int wait = now < next ? int((next - now) * 1000 / frequency) : 0;
    if (SDL_WaitEventTimeout(&event, wait > 0 ? wait : 1) && event.type == SDL_QUIT)
      running = false;
  }
  SDL_Event event;
  while (running && SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
      SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
