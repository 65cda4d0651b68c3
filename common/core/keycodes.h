// The key rules every backend's translation shares: which codes a key gives with which modifiers,
// and which characters of a text are keys. Knows nothing of any window system: each translation
// maps its own names for keys and modifiers onto these and adds only what its system needs.
#pragma once

#include <cstdint>

// The keys whose codes do not depend on the keyboard layout: the four control keys, which give
// one code, and the keys without a character, which give 0 and a second code. F11 is not among
// them: it is the desktop's full-screen key (the window's own, the browser's around a page), and
// gives the programs nothing, with or without modifiers; nor does Pause, the window's pause key.
enum NamedKey {
  KEY_ESC,
  KEY_ENTER,
  KEY_BACKSPACE,
  KEY_TAB,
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
  KEY_F12,
};

// The modifier keys held during a key press, as bits. A keyboard's AltGr reaches most systems as
// Ctrl and Alt together, and is taken as that. The system key (the Windows key, Command) belongs
// to the system: a translation that sees it leaves the key alone. (Not MOD_*: <windows.h> has
// macros of that name.)
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_CTRL = 2;
constexpr int MODIFIER_ALT = 4;
constexpr int MODIFIER_SYSTEM = 8;

// The codes of the control keys other than Esc, whose code (CODE_ESC) the programs share in
// graph.h.
constexpr uint8_t CODE_BACKSPACE = 8;
constexpr uint8_t CODE_TAB = 9;
constexpr uint8_t CODE_ENTER = 13;

// The second code a window's close request queues after 0, the same as Alt+F4's: to the programs
// the close box is an ordinary key.
constexpr uint8_t CLOSE_REQUEST_CODE = 107;

// One key as it goes into the queue: one code, or 0 and a second code; count 0 when none.
struct TranslatedKey {
  uint8_t codes[2];
  int count;
};

// The most keys one event gives: a text event of a window system may carry a word typed through
// an input method or pasted, one key per character (SDL's carry at most 31).
constexpr int MAX_KEYS_PER_EVENT = 32;

// What every backend's translation gives for one event: its keys in order, each whole. Most
// events give none or one; only a text event gives more.
struct TranslatedKeys {
  TranslatedKey keys[MAX_KEYS_PER_EVENT];
  int count;
};

// Appends key to keys when it has codes and there is room; a key of none is no key.
void addKey(TranslatedKeys &keys, const TranslatedKey &key);

// The codes of a named key with the modifiers held: a control key gives its code whatever is
// held; a key without a character gives 0 and its second code, Alt winning over Ctrl and Ctrl over
// Shift.
TranslatedKey namedKeyCodes(NamedKey key, int modifiers);

// The codes a letter key gives by itself, the letter in either case: with Ctrl the control code
// 1..26, with Alt 0 and the classic Alt code; Shift changes neither. None with neither held, nor
// with both (AltGr): then the key's character, if any, comes from the text.
TranslatedKey letterKeyCodes(char letter, int modifiers);

// What readUtf8 leaves for bytes that are not well-formed UTF-8; above every code point.
constexpr uint32_t MALFORMED_UTF8 = 0xFFFFFFFF;

// Reads the character that a non-empty, zero-ended UTF-8 text starts with: returns how many bytes
// it takes and leaves its code point in point. Malformed bytes (stray or missing continuation
// bytes, overlong forms, surrogates, beyond U+10FFFF) leave MALFORMED_UTF8 and the count of bytes
// to skip, never past a byte that may start the next character.
int readUtf8(const char *text, uint32_t &point);

// The key a character typed as text gives: its own code for 1..255, none for the rest of Unicode
// and for MALFORMED_UTF8.
TranslatedKey characterKey(uint32_t point);
