// What both soak programs share: how many rounds a run plays, the memory the process holds, every
// code the window backend can hand out, and the typed keys the program has not read yet. Checks
// nothing by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// SOAK_ROUNDS=n plays n rounds, SOAK_FULL=1 the full count, anything else the short default.
int soakRounds(int shortCount, int fullCount);

// SOAK_SEED, or a fixed default so that a failure repeats.
uint32_t soakSeed();

// In kilobytes, from /proc/self/status: the peak resident set so far and the current one.
struct MemoryUse {
  long peakKb;
  long residentKb;
};
MemoryUse memoryUse();

// How much the resident set may grow from round 1000 to the end: a page or two of noise, more
// under AddressSanitizer, whose allocator keeps books of its own that grow a little now and then.
long memorySlackKb();

// Prints the rounds played and the memory held each time another tenth of the run is done.
void reportProgress(const char *program, int before, int after, int total);

// Gathered by putting every key press SDL can name (with every mix of Shift, Ctrl, Alt and
// NumLock), every character and the window's close request through the backend's own key
// translation. Sorted, without repeats.
struct KeyCatalogue {
  std::vector<uint8_t> characters;   // keys that give one code
  std::vector<uint8_t> secondCodes;  // keys that give 0 and one of these
};
const KeyCatalogue &keyCatalogue();

// The random typist: seeded by each soak program from soakSeed().
extern std::mt19937 keyRandom;
int pick(int n);          // 0 .. n - 1
uint8_t anyCharacter();   // any one-code key but Esc
uint8_t anySecondCode();  // the second code of any two-code key

// The memory backend's key script, mirrored so that a test knows what each coming read takes.
struct TypedKeys {
  std::vector<uint8_t> codes;
  size_t head = 0;

  void type(uint8_t code);
  size_t size() const { return codes.size() - head; }
  uint8_t at(size_t i) const { return codes[head + i]; }
  const uint8_t *front() const { return codes.data() + head; }
  // The program has read n codes.
  void consume(size_t n);
};
