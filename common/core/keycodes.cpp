// The classic two-code scheme and the character rules in one place, so that every backend gives
// the same codes for the same keys.
#include "keycodes.h"

#include "graph.h"  // CODE_ESC

namespace {

constexpr uint8_t CONTROL_CODES[] = {CODE_ESC, CODE_ENTER, CODE_BACKSPACE, CODE_TAB};
static_assert(sizeof CONTROL_CODES == KEY_UP, "one code per control key, in NamedKey's order");

// Second codes of a key without a character: plain, Shift, Ctrl, Alt; in NamedKey's order.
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
    {134, 136, 138, 140},  // F12
};
static_assert(sizeof SECOND_CODES / sizeof SECOND_CODES[0] == KEY_F12 - KEY_UP + 1,
              "one row per key without a character");
static_assert(SECOND_CODES[KEY_F4 - KEY_UP].alt == CLOSE_REQUEST_CODE,
              "the close request is Alt+F4's pair");

// The classic Alt codes of the letters follow the keyboard's rows.
constexpr const char *LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t ROW_FIRST_CODES[] = {16, 30, 44};

uint8_t altLetterCode(char lower) {
  for (int row = 0; row < 3; ++row)
    for (int i = 0; LETTER_ROWS[row][i] != 0; ++i)
      if (LETTER_ROWS[row][i] == lower) return uint8_t(ROW_FIRST_CODES[row] + i);
  return 0;
}

constexpr TranslatedKey NO_KEY = {{0, 0}, 0};

TranslatedKey single(uint8_t code) {
  return TranslatedKey{{code, 0}, 1};
}
TranslatedKey pair(uint8_t second) {
  return TranslatedKey{{0, second}, 2};
}

}  // namespace

void addKey(TranslatedKeys &keys, const TranslatedKey &key) {
  if (key.count > 0 && keys.count < MAX_KEYS_PER_EVENT) keys.keys[keys.count++] = key;
}

TranslatedKey namedKeyCodes(NamedKey key, int modifiers) {
  if (key < KEY_UP) return single(CONTROL_CODES[key]);
  const SecondCodes &c = SECOND_CODES[key - KEY_UP];
  if (modifiers & MODIFIER_ALT) return pair(c.alt);
  if (modifiers & MODIFIER_CTRL) return pair(c.ctrl);
  return pair(modifiers & MODIFIER_SHIFT ? c.shift : c.plain);
}

TranslatedKey letterKeyCodes(char letter, int modifiers) {
  char lower = 0;
  if (letter >= 'a' && letter <= 'z') lower = letter;
  if (letter >= 'A' && letter <= 'Z') lower = char(letter - 'A' + 'a');
  const bool ctrl = (modifiers & MODIFIER_CTRL) != 0, alt = (modifiers & MODIFIER_ALT) != 0;
  if (lower == 0 || ctrl == alt) return NO_KEY;
  return ctrl ? single(uint8_t(lower - 'a' + 1)) : pair(altLetterCode(lower));
}

int readUtf8(const char *text, uint32_t &point) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned lead = p[0];
  point = MALFORMED_UTF8;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  // The second byte's range narrows after the leads whose full range would reach overlong forms,
  // surrogates or code points beyond U+10FFFF.
  int length;
  uint32_t value;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  for (int i = 1; i < length; ++i) {
    if (p[i] < low || p[i] > high) return i;
    value = value << 6 | (p[i] & 0x3F);
    low = 0x80, high = 0xBF;
  }
  point = value;
  return length;
}

TranslatedKey characterKey(uint32_t point) {
  return point >= 1 && point <= 255 ? single(uint8_t(point)) : NO_KEY;
}
