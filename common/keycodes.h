// The key codes of keys without a character, shared by every backend's key translation: which
// keys there are and the second code each gives, plain and with Shift, Ctrl or Alt. Knows nothing
// of any window system's names for the keys.
#pragma once

#include <cstdint>

#include "graph.h"  // CODE_ESC

enum ExtendedKey {
  KEY_UP,
  KEY_DOWN,
  KEY_LEFT,
  KEY_RIGHT,
  KEY_HOME,
  KEY_END,
  KEY_PAGE_UP,
  KEY_PAGE_DOWN,
  KEY_INSERT,
  KEY_DELETE,
  KEY_F1,
  KEY_F2,
  KEY_F3,
  KEY_F4,
  KEY_F5,
  KEY_F6,
  KEY_F7,
  KEY_F8,
  KEY_F9,
  KEY_F10,
  KEY_F11,
  KEY_F12,
};

// The codes of the character keys a translation gives itself rather than through text.
constexpr uint8_t CODE_BACKSPACE = 8;
constexpr uint8_t CODE_TAB = 9;
constexpr uint8_t CODE_ENTER = 13;

// The second code of an extended key with the modifiers held: Alt wins over Ctrl, Ctrl over Shift.
uint8_t extendedKeyCode(ExtendedKey key, bool shift, bool ctrl, bool alt);

// The classic Alt code of a lower-case letter (the second code after 0), 0 for anything else.
uint8_t altLetterCode(char letter);
