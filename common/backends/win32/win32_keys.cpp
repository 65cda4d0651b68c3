// Virtual-key codes are Windows' documented numbers, named here as <windows.h> names them. Letter
// keys are VK_A..VK_Z, the upper-case ASCII letters; layouts without Latin letters give their
// letter keys these codes too, so Ctrl and Alt with them follow the Latin letter.
#include "win32_keys.h"

namespace {

constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr unsigned VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_HOME = 0x24;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
constexpr unsigned VK_INSERT = 0x2D;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_A = 0x41;
constexpr unsigned VK_Z = 0x5A;
constexpr unsigned VK_F1 = 0x70;
constexpr unsigned VK_F10 = 0x79;
constexpr unsigned VK_F12 = 0x7B;

// The keypad's Enter is VK_RETURN, and with NumLock off its digits and point arrive as the cursor
// block's keys, so neither needs a name of its own.
struct VirtualKeyName {
  unsigned virtualKey;
  NamedKey key;
};

constexpr VirtualKeyName NAMED_KEYS[] = {
    {VK_ESCAPE, KEY_ESC},    {VK_RETURN, KEY_ENTER},  {VK_BACK, KEY_BACKSPACE},
    {VK_TAB, KEY_TAB},       {VK_UP, KEY_UP},         {VK_DOWN, KEY_DOWN},
    {VK_LEFT, KEY_LEFT},     {VK_RIGHT, KEY_RIGHT},   {VK_HOME, KEY_HOME},
    {VK_END, KEY_END},       {VK_PRIOR, KEY_PAGE_UP}, {VK_NEXT, KEY_PAGE_DOWN},
    {VK_INSERT, KEY_INSERT}, {VK_DELETE, KEY_DELETE}, {VK_F12, KEY_F12},
};

// The characters Windows makes of Esc (27), Enter (13, with Ctrl 10), Backspace (8, with Ctrl
// 127), Tab (9) and Ctrl+letter (1..26): their keys gave their codes on key down.
bool isControlCharacter(unsigned unit) {
  return unit < 32 || unit == 127;
}

TranslatedKey translateKey(unsigned virtualKey, int modifiers) {
  if (virtualKey >= VK_A && virtualKey <= VK_Z) return letterKeyCodes(char(virtualKey), modifiers);
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
    return namedKeyCodes(NamedKey(KEY_F1 + int(virtualKey - VK_F1)), modifiers);
  for (const VirtualKeyName &n : NAMED_KEYS)
    if (n.virtualKey == virtualKey) return namedKeyCodes(n.key, modifiers);
  return TranslatedKey{};
}

TranslatedKey translateChar(unsigned utf16Unit, int modifiers) {
  if (isControlCharacter(utf16Unit) || utf16Unit > 255) return TranslatedKey{};
  // Alt+letter, through WM_SYSCHAR: the letter's key gave the Alt code on key down.
  if (letterKeyCodes(char(utf16Unit), modifiers).count > 0) return TranslatedKey{};
  return characterKey(utf16Unit);
}

}  // namespace

TranslatedKeys translateWin32Key(unsigned virtualKey, int modifiers) {
  TranslatedKeys keys{};
  addKey(keys, translateKey(virtualKey, modifiers));
  return keys;
}

TranslatedKeys translateWin32Char(unsigned utf16Unit, int modifiers) {
  TranslatedKeys keys{};
  addKey(keys, translateChar(utf16Unit, modifiers));
  return keys;
}
