// A printable key's `key` is its character with Shift and the layout applied, so characters need
// no table; named keys go through the shared table of two-code keys. Ctrl or Alt with a letter
// give the classic control and Alt codes, AltGr (Ctrl and Alt together) types its character, and
// anything held with the system key (Meta) is left to the system.
#include "webkeys.h"

#include <cstring>

#include "keycodes.h"

namespace {

struct NamedKey {
  const char *name;
  ExtendedKey key;
};

constexpr NamedKey EXTENDED_NAMES[] = {
    {"ArrowUp", KEY_UP},     {"ArrowDown", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT}, {"ArrowRight", KEY_RIGHT},
    {"Home", KEY_HOME},      {"End", KEY_END},
    {"PageUp", KEY_PAGE_UP}, {"PageDown", KEY_PAGE_DOWN},
    {"Insert", KEY_INSERT},  {"Delete", KEY_DELETE},
    {"F1", KEY_F1},          {"F2", KEY_F2},
    {"F3", KEY_F3},          {"F4", KEY_F4},
    {"F5", KEY_F5},          {"F6", KEY_F6},
    {"F7", KEY_F7},          {"F8", KEY_F8},
    {"F9", KEY_F9},          {"F10", KEY_F10},
    {"F11", KEY_F11},        {"F12", KEY_F12},
};

struct NamedCode {
  const char *name;
  uint8_t code;
};

constexpr NamedCode CHARACTER_NAMES[] = {
    {"Escape", CODE_ESC},
    {"Enter", CODE_ENTER},
    {"Backspace", CODE_BACKSPACE},
    {"Tab", CODE_TAB},
};

// The one code point of key when it is a single character in well-formed UTF-8, else 0.
unsigned long singleCharacter(const char *key) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(key);
  unsigned long point = p[0];
  int length = 1;
  if (point >= 0xF8 || (point >= 0x80 && point < 0xC0))
    return 0;
  else if (point >= 0xF0)
    length = 4, point &= 0x07;
  else if (point >= 0xE0)
    length = 3, point &= 0x0F;
  else if (point >= 0xC0)
    length = 2, point &= 0x1F;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    point = (point << 6) | (p[i] & 0x3F);
  }
  return p[length] == 0 ? point : 0;
}

}  // namespace

int translateWebKey(const char *key, int modifiers, uint8_t codes[2]) {
  if (key == nullptr || key[0] == 0 || (modifiers & WEB_META) != 0) return 0;
  const bool shift = (modifiers & WEB_SHIFT) != 0, ctrl = (modifiers & WEB_CTRL) != 0;
  const bool alt = (modifiers & WEB_ALT) != 0;
  for (const NamedCode &n : CHARACTER_NAMES)
    if (std::strcmp(key, n.name) == 0) {
      codes[0] = n.code;
      return 1;
    }
  for (const NamedKey &n : EXTENDED_NAMES)
    if (std::strcmp(key, n.name) == 0) {
      codes[0] = 0;
      codes[1] = extendedKeyCode(n.key, shift, ctrl, alt);
      return 2;
    }
  const unsigned long point = singleCharacter(key);
  if (point < 1 || point > 255) return 0;
  char lower = 0;
  if (point >= 'a' && point <= 'z') lower = char(point);
  if (point >= 'A' && point <= 'Z') lower = char(point - 'A' + 'a');
  if (lower != 0 && ctrl != alt) {
    if (ctrl) {
      codes[0] = uint8_t(lower - 'a' + 1);
      return 1;
    }
    codes[0] = 0;
    codes[1] = altLetterCode(lower);
    return 2;
  }
  codes[0] = uint8_t(point);
  return 1;
}
