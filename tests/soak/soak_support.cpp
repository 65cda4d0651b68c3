// Run settings from the environment, the process's memory from /proc, the key catalogue from the
// key translation, and the mirror of the key script.
#include "soak_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "memory.h"
#include "sdl_keys.h"

// SOAK_ROUNDS takes precedence even when SOAK_FULL is also set; std::atoi turns text that is not a
// number into 0, and such a run plays no rounds.
int soakRounds(int shortCount, int fullCount) {
  if (const char *rounds = std::getenv("SOAK_ROUNDS")) return std::atoi(rounds);
  const char *full = std::getenv("SOAK_FULL");
  return full != nullptr && std::strcmp(full, "1") == 0 ? fullCount : shortCount;
}

// The variable is parsed as a decimal number and cut to 32 bits.
uint32_t soakSeed() {
  const char *seed = std::getenv("SOAK_SEED");
  return seed != nullptr ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20240601u;
}

// Both fields stay -1 when the file cannot be opened or lacks a line. Each line is tried against
// both patterns, and sscanf leaves its target untouched when the prefix does not match, so only
// the VmHWM and VmRSS lines write.
MemoryUse memoryUse() {
  MemoryUse use{-1, -1};
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return use;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    std::sscanf(line, "VmHWM: %ld", &use.peakKb);
    std::sscanf(line, "VmRSS: %ld", &use.residentKb);
  }
  std::fclose(status);
  return use;
}

// Prints only when before and after fall in different tenths. With a total of 1200, going from 119
// to 120 gives 1190 / 1200 = 0 and 1200 / 1200 = 1, so it prints. Runs of fewer than 10 rounds
// print nothing.
void reportProgress(const char *program, int before, int after, int total) {
  if (total < 10 || before * 10 / total == after * 10 / total) return;
  const MemoryUse use = memoryUse();
  std::printf("%s: %d of %d rounds, peak resident %ld kB, resident %ld kB\n", program, after, total,
              use.peakKb, use.residentKb);
  std::fflush(stdout);
}

namespace {

// Synthetic events go through translateSdlEvent, and each key it returns is sorted by length: a
// one-code key adds that code to characters, a two-code key adds its second code. std::set drops
// repeats and keeps the codes in order.
KeyCatalogue gatherKeys() {
  std::set<uint8_t> characters, seconds;
  SdlKeyState state{false};
  auto collect = [&](const SDL_Event &event) {
    const TranslatedKeys keys = translateSdlEvent(state, event);
    for (int i = 0; i < keys.count; ++i) {
      const TranslatedKey &key = keys.keys[i];
      if (key.count == 1) characters.insert(key.codes[0]);
      if (key.count == 2) seconds.insert(key.codes[1]);
    }
    // Cleared after every event so that no event's translation depends on the event before it.
    state.swallowText = false;
  };

  std::vector<SDL_Keycode> keycodes;
  // Takes the keycode of every scancode, then the codes 1 to 127, so that plain ASCII keycodes
  // appear even where no scancode maps to them.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    keycodes.push_back(SDL_SCANCODE_TO_KEYCODE(scancode));
  for (SDL_Keycode character = 1; character < 128; ++character) keycodes.push_back(character);
  for (SDL_Keycode key : keycodes) {
    // The four low bits of mix choose Shift, Ctrl, Alt and NumLock, which gives all 16
    // combinations for each key.
    for (int mix = 0; mix < 16; ++mix) {
      SDL_Event event{};
      event.type = SDL_KEYDOWN;
      event.key.keysym.sym = key;
      event.key.keysym.mod = Uint16((mix & 1 ? KMOD_LSHIFT : 0) | (mix & 2 ? KMOD_LCTRL : 0) |
                                    (mix & 4 ? KMOD_LALT : 0) | (mix & 8 ? KMOD_NUM : 0));
      collect(event);
    }
  }
  // Code points 1 to 255 are sent as UTF-8: one byte below 0x80, two bytes above it. For example,
  // 0xE9 becomes 0xC3 0xA9. The zeroed event ends the string.
  for (unsigned point = 1; point < 256; ++point) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    if (point < 0x80) {
      event.text.text[0] = char(point);
    } else {
      event.text.text[0] = char(0xC0 | (point >> 6));
      event.text.text[1] = char(0x80 | (point & 0x3F));
    }
    collect(event);
  }
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  collect(close);

  return KeyCatalogue{{characters.begin(), characters.end()}, {seconds.begin(), seconds.end()}};
}

}  // namespace

// Built on the first call only, because the catalogue is a function-local static.
const KeyCatalogue &keyCatalogue() {
  static const KeyCatalogue catalogue = gatherKeys();
  return catalogue;
}

// The code goes both into the mirror and into the backend's script, so the two stay in step.
void TypedKeys::type(uint8_t code) {
  codes.push_back(code);
  memory::pushKeys(&code, 1);
}

// Advances head without moving any data. Once more than 4096 codes are read and they make up over
// half the vector, they are erased in one go. That erase invalidates pointers taken earlier from
// front().
void TypedKeys::consume(size_t n) {
  head += n;
  if (head > 4096 && head * 2 > codes.size()) {
    codes.erase(codes.begin(), codes.begin() + long(head));
    head = 0;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_WITH_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef SOAK_WITH_ADDRESS_SANITIZER
// AddressSanitizer holds freed blocks back, up to 256 MB, before it reuses them; over a soak that
// store fills slowly and would pass for growth. A small one still catches a use after free of what
// the last calls released.
extern "C" const char *__asan_default_options() {
  return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
}

long memorySlackKb() {
  return 1024;
}
#else
long memorySlackKb() {
  return 256;
}
#endif

std::mt19937 keyRandom;

// n must be at least 1, because pick(0) would divide by zero.
int pick(int n) {
  return int(keyRandom() % uint32_t(n));
}

// Draws again until the code is not Esc, so the catalogue needs at least one other character.
uint8_t anyCharacter() {
  const std::vector<uint8_t> &characters = keyCatalogue().characters;
  for (;;) {
    const uint8_t code = characters[size_t(pick(int(characters.size())))];
    if (code != 27) return code;  // Esc would end a run where the test does not expect it
  }
}

uint8_t anySecondCode() {
  const std::vector<uint8_t> &seconds = keyCatalogue().secondCodes;
  return seconds[size_t(pick(int(seconds.size())))];
}
