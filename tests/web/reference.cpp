// The memory backend's pictures for the page tests: runs one program's body with a fixed tick
// count and a list of keys, and writes the picture of every moment the program waits for a key,
// through the palette as RGB, so that the page's pixels after the same keys can be compared.
//
//   web_reference_PROGRAM TICKS FOLDER [KEY...]     KEY: a code, or 0:SECOND for a two-code key
//
// TICKS is a tick count that every read gives, or --seed=N: the tick counts the desktop's
// `--seed N` gives, through the desktop programs' own command line, as a page's #seed=N does.
//
// Writes FOLDER/stage-N.rgb (800 x 600 x 3 bytes) at the N-th wait, from 0, and FOLDER/ended
// holding the exit code when the program ends within the keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvas.h"
#include "command_line.h"
#include "graph.h"
#include "memory.h"
#include "session.h"

namespace {

std::string folder;
std::vector<std::vector<uint8_t>> keys;
size_t stage = 0;

void writeFile(const std::string &name, const void *data, size_t size) {
  FILE *f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror(name.c_str());
    std::exit(2);
  }
}

void atKeyWait() {
  const Rgb *palette = defaultPalette();
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(CANVAS_WIDTH) * CANVAS_HEIGHT * 3);
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const Rgb &c = palette[memory::pixel(x, y)];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  writeFile("stage-" + std::to_string(stage) + ".rgb", rgb.data(), rgb.size());
  if (stage < keys.size()) memory::pushKeys(keys[stage].data(), keys[stage].size());
  ++stage;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TICKS FOLDER [KEY...]\n", argv[0]);
    return 2;
  }
  folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    const char *colon = std::strchr(argv[i], ':');
    if (colon != nullptr)
      keys.push_back({0, uint8_t(std::atoi(colon + 1))});
    else
      keys.push_back({uint8_t(std::atoi(argv[i]))});
  }
  memory::reset();
  memory::setLogging(false);
  if (std::strncmp(argv[1], "--seed=", 7) == 0) {
    char name[] = "reference";
    char *line[] = {name, argv[1], nullptr};
    const int ended = startFromCommandLine(2, line, {"reference", "", ""});
    if (ended >= 0) return ended;
  } else {
    memory::fixTicks(uint32_t(std::strtoul(argv[1], nullptr, 10)));
  }
  memory::setKeyWaitHook(atKeyWait);
  try {
    const std::string code = std::to_string(PROGRAM_BODY());
    writeFile("ended", code.data(), code.size());
  } catch (const memory::KeyScriptExhausted &) {
  }
  return 0;
}
