// The classic two-code scheme in one table, so that the window and the page give the same codes.
#include "keycodes.h"

namespace {

// Second codes of a key without a character: plain, Shift, Ctrl, Alt; in ExtendedKey's order.
struct SecondCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr SecondCodes SECOND_CODES[] = {
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
};
static_assert(sizeof SECOND_CODES / sizeof SECOND_CODES[0] == KEY_F12 + 1,
              "one row per extended key");

// The classic Alt codes of the letters follow the keyboard's rows.
constexpr const char *LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t ROW_FIRST_CODES[] = {16, 30, 44};

}  // namespace

uint8_t extendedKeyCode(ExtendedKey key, bool shift, bool ctrl, bool alt) {
  const SecondCodes &c = SECOND_CODES[key];
  return alt ? c.alt : ctrl ? c.ctrl : shift ? c.shift : c.plain;
}

uint8_t altLetterCode(char letter) {
  for (int row = 0; row < 3; ++row)
    for (int i = 0; LETTER_ROWS[row][i] != 0; ++i)
      if (LETTER_ROWS[row][i] == letter) return uint8_t(ROW_FIRST_CODES[row] + i);
  return 0;
}
