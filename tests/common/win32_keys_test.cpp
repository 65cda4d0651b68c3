// Windows' key translation by tables of messages as Windows sends them for a press: the key down
// (WM_KEYDOWN or WM_SYSKEYDOWN, one function for both) and the characters TranslateMessage makes
// of it (WM_CHAR or WM_SYSCHAR). Virtual-key codes are the documented numbers.
#include "win32_keys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// One message; isChar chooses between the character and key translation functions.
struct Message {
  bool isChar;
  unsigned number;  // the virtual-key code, or the UTF-16 unit
  int modifiers;
};

Message down(unsigned virtualKey, int modifiers = 0) {
  return {false, virtualKey, modifiers};
}
Message chr(unsigned unit, int modifiers = 0) {
  return {true, unit, modifiers};
}

using Keys = std::vector<std::vector<int>>;

// No state passes between messages. Each translation sees only the number and the modifiers, so a
// character is kept or dropped by those alone. For example, Ctrl+A gives 1 from its key and
// nothing from its character 1.
Keys translateAll(std::initializer_list<Message> messages) {
  Keys keys;
  for (const Message &m : messages) {
    const TranslatedKeys out = m.isChar ? translateWin32Char(m.number, m.modifiers)
                                        : translateWin32Key(m.number, m.modifiers);
    for (int i = 0; i < out.count; ++i)
      keys.push_back(std::vector<int>(out.keys[i].codes, out.keys[i].codes + out.keys[i].count));
  }
  return keys;
}

struct Case {
  const char *name;
  std::initializer_list<Message> messages;
  Keys expected;
};

// Unlike the web table, there is no system modifier here.
constexpr int S = MODIFIER_SHIFT, C = MODIFIER_CTRL, A = MODIFIER_ALT;

TEST(Win32Keys, EveryPressGivesOneKey) {
  // Traces: in the AltGr case, the Ctrl+Alt presses give nothing, @ and { pass as 64 and 123, and
  // the characters above 255 give nothing. A dead key and the next press give nothing, while the
  // character 0xEA gives 234. The keypad digit press gives nothing and its character gives 56. The
  // cursor keys 0x26 and 0x2E give 0,72 and 0,83, and 0x0C gives none.
  const Case cases[] = {
      {"Esc, Shift+Esc", {down(0x1B), chr(27), down(0x1B, S), chr(27, S)}, {{27}, {27}}},
      {"Enter, Ctrl+Enter (LF), Alt+Enter, keypad Enter",
       {down(0x0D), chr(13), down(0x0D, C), chr(10, C), down(0x0D, A), chr(13, A), down(0x0D),
        chr(13)},
       {{13}, {13}, {13}, {13}}},
      {"Backspace, Ctrl+Backspace (DEL), Tab, Shift+Tab",
       {down(0x08), chr(8), down(0x08, C), chr(127, C), down(0x09), chr(9), down(0x09, S),
        chr(9, S)},
       {{8}, {8}, {9}, {9}}},
      {"Ctrl+letter from the key, its control character dropped",
       {down('A', C), chr(1, C), down('Z', C | S), chr(26, C | S), down('M', C), chr(13, C)},
       {{1}, {26}, {13}}},
      {"Ctrl with a key that is no letter gives nothing",
       {down(0xDB, C), chr(27, C), down('2', C | S), chr(0, C | S), down(0x03, C), chr(3, C)},
       {}},
      {"Alt+letter from WM_SYSKEYDOWN, its WM_SYSCHAR dropped",
       {down('Q', A), chr('q', A), down('M', A | S), chr('M', A | S), down('L', A), chr('l', A)},
       {{0, 16}, {0, 50}, {0, 38}}},
      {"Alt with a key that is no letter types its character",
       {down('1', A), chr('1', A), down('2', A), chr(0xE9, A), down(0x20, A), chr(' ', A)},
       {{49}, {233}, {32}}},
      {"AltGr (Ctrl and Alt) leaves the letter key to its character",
       {down('Q', C | A), chr('@', C | A), down('7', C | A), chr('{', C | A), down('E', C | A),
        chr(0x20AC, C | A), down('A', C | A), chr(0x105, C | A)},
       {{64}, {123}}},
      {"characters as the layout makes them",
       {down('A'), chr('a'), down('H', S), chr('H', S), down('A'), chr('A'), down(0xBA), chr(0xFC),
        chr(0xFF)},
       {{97}, {72}, {65}, {252}, {255}}},
      {"a dead key's character comes with the next key",
       {down(0xDD), down('E'), chr(0xEA)},
       {{234}}},
      {"beyond 255 gives nothing, both halves of a surrogate pair too",
       {chr(0x100), chr(0x20AC), chr(0xD83D), chr(0xDE00), chr('x'), chr(0xDE00), chr(0xD83D),
        chr('y')},
       {{120}, {121}}},
      {"keypad: NumLock on types, off is the cursor block",
       {down(0x68), chr('8'), down(0x6E), chr('.'), down(0x26), down(0x2E), down(0x0C)},
       {{56}, {46}, {0, 72}, {0, 83}}},
      {"F10, Alt+F4 and F12 are keys; F11 (with any modifier), F13 and Pause give nothing",
       {down(0x79), down(0x79, S), down(0x73, A), down(0x7A), down(0x7A, S), down(0x7A, C),
        down(0x7A, A), down(0x7B, A), down(0x7C), down(0x13)},
       {{0, 68}, {0, 93}, {0, 107}, {0, 140}}},
      {"AltGr with an arrow is Alt's code", {down(0x26, C | A)}, {{0, 152}}},
      {"a held key repeats", {down(0x27), down(0x27), down(0x27)}, {{0, 77}, {0, 77}, {0, 77}}},
      {"modifier and lock keys alone give nothing",
       {down(0x10, S), down(0x11, C), down(0x12, A), down(0xA0, S), down(0xA3, C), down(0xA5, A),
        down(0x5B), down(0x5D), down(0x14), down(0x90), down(0x91)},
       {}},
  };
  // Each case is translated message by message, and its name marks any failure.
  for (const Case &c : cases) EXPECT_EQ(translateAll(c.messages), c.expected) << c.name;
}

// Over every virtual-key code, every UTF-16 unit and every mix of modifiers: a key is one code
// other than 0, or 0 and a second code other than 0 and Esc; a character is one code, its own
// for 32..255 while neither Ctrl nor Alt is held.
TEST(Win32Keys, EveryMessageGivesAWellFormedKey) {
  int pairs = 0;
  // Every modifier value below 8 is tried against all 256 virtual-key codes and all 65536 UTF-16
  // units, surrogate halves included.
  for (int modifiers = 0; modifiers < 8; ++modifiers) {
    for (unsigned virtualKey = 0; virtualKey < 256; ++virtualKey) {
      const TranslatedKeys keys = translateWin32Key(virtualKey, modifiers);
      ASSERT_LE(keys.count, 1) << virtualKey;
      const uint8_t *codes = keys.keys[0].codes;
      // A key with no output counts as 0 codes, so the checks below run only on real output.
      const int count = keys.count == 1 ? keys.keys[0].count : 0;
      ASSERT_TRUE(keys.count == 0 || count == 1 || count == 2) << virtualKey;
      if (count == 1) {
        EXPECT_NE(codes[0], 0) << virtualKey << " " << modifiers;
      }
      if (count == 2) {
        ++pairs;
        EXPECT_EQ(codes[0], 0);
        EXPECT_NE(codes[1], 0) << virtualKey << " " << modifiers;
        EXPECT_NE(codes[1], 27) << virtualKey << " " << modifiers;
      }
    }
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
      const TranslatedKeys keys = translateWin32Char(unit, modifiers);
      ASSERT_LE(keys.count, 1) << unit;
      const uint8_t *codes = keys.keys[0].codes;
      const int count = keys.count == 1 ? keys.keys[0].count : 0;
      ASSERT_TRUE(count == 0 || count == 1) << unit;
      if (count == 1) {
        EXPECT_NE(codes[0], 0) << unit;
      }
      // 127 is left out of the identity rule, so its translation may differ; Ctrl+Backspace's
      // character 127 gives nothing above.
      if (unit >= 32 && unit != 127 && unit <= 255 && (modifiers & (C | A)) == 0) {
        ASSERT_EQ(count, 1) << unit;
        EXPECT_EQ(codes[0], unit);
      }
    }
  }
  // Makes sure some pairs were checked at all, so the pair assertions were not skipped entirely.
  EXPECT_GT(pairs, 0);
}

}  // namespace
