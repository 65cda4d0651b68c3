// A small program on the window backend for the end-to-end tests: it shows the test picture and
// echoes every key code, one per line, so a test can type real keys and read what ReadKey gave.
// It is no demo and takes no part in the programs.
//
//   platform_probe [--title TITLE] [--pace LINES] [--reopen]
//
// Prints "ready" once the picture is drawn, then each code read; after the codes of "end" it
// closes the window, prints "closed" and exits with 0. With --pace it first draws LINES lines,
// prints "drew LINES in MS ms", waits for one key and does the same again, before echoing. With
// --reopen it reads one key in the first window, echoes it, closes the window and opens a second
// one, drawing nothing on it, and prints "ready" again.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph.h"
#include "probe_picture.h"

namespace {

constexpr uint8_t END_SEQUENCE[] = {'e', 'n', 'd'};
constexpr int END_LENGTH = 3;

void drawTimed(long lines) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < lines; ++i) {
    SetColor(uint16_t(32 + i % 200));
    Line(int16_t(i % 800), 20, int16_t(799 - i % 800), 120);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("drew %ld in %ld ms\n", lines,
              long(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  const char *title = "PLATFORM PROBE";
  long paceLines = 0;
  bool reopen = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--reopen") == 0)
      reopen = true;
    else if (hasValue && std::strcmp(argv[i], "--title") == 0)
      title = argv[++i];
    else if (hasValue && std::strcmp(argv[i], "--pace") == 0)
      paceLines = std::atol(argv[++i]);
  }
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, title);
  drawProbePicture();
  std::printf("ready\n");
  std::fflush(stdout);
  if (reopen) {
    std::printf("%d\n", ReadKey());
    CloseGraph();
    InitGraph(driver, mode, title);
    std::printf("ready\n");
    std::fflush(stdout);
  }
  if (paceLines > 0) {
    drawTimed(paceLines);
    std::printf("%d\n", ReadKey());
    std::fflush(stdout);
    drawTimed(paceLines);
  }
  int matched = 0;
  while (matched < END_LENGTH) {
    const uint8_t code = ReadKey();
    std::printf("%d\n", code);
    std::fflush(stdout);
    matched = code == END_SEQUENCE[matched] ? matched + 1 : (code == END_SEQUENCE[0] ? 1 : 0);
  }
  CloseGraph();
  std::printf("closed\n");
  return 0;
}
