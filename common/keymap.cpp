// Characters come from SDL's text events, so they follow the keyboard layout and Shift; keys
// without a character come from key presses with the classic two-code scheme. Key releases,
// mouse and everything else give nothing.
#include "keymap.h"

#include "keycodes.h"

namespace {

// The keys without a character, by SDL's names.
struct Extended {
  SDL_Keycode sdlKey;
  ExtendedKey key;
};

constexpr Extended EXTENDED_KEYS[] = {
    {SDLK_UP, KEY_UP},          {SDLK_DOWN, KEY_DOWN},
    {SDLK_LEFT, KEY_LEFT},      {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_HOME, KEY_HOME},      {SDLK_END, KEY_END},
    {SDLK_PAGEUP, KEY_PAGE_UP}, {SDLK_PAGEDOWN, KEY_PAGE_DOWN},
    {SDLK_INSERT, KEY_INSERT},  {SDLK_DELETE, KEY_DELETE},
    {SDLK_F1, KEY_F1},          {SDLK_F2, KEY_F2},
    {SDLK_F3, KEY_F3},          {SDLK_F4, KEY_F4},
    {SDLK_F5, KEY_F5},          {SDLK_F6, KEY_F6},
    {SDLK_F7, KEY_F7},          {SDLK_F8, KEY_F8},
    {SDLK_F9, KEY_F9},          {SDLK_F10, KEY_F10},
    {SDLK_F11, KEY_F11},        {SDLK_F12, KEY_F12},
};

// The keypad's digits and point stand for the cursor block while NumLock is off; with NumLock on
// they type their characters through text events.
struct KeypadKey {
  SDL_Keycode key, standsFor;
};

constexpr KeypadKey KEYPAD_KEYS[] = {
    {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_7, SDLK_HOME},     {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},      {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

constexpr uint8_t CLOSE_REQUEST_CODE = 107;

int single(TranslatedKey *keys, uint8_t code) {
  keys[0] = TranslatedKey{{code, 0}, 1};
  return 1;
}

int pair(TranslatedKey *keys, uint8_t second) {
  keys[0] = TranslatedKey{{0, second}, 2};
  return 1;
}

int translateKeyDown(const SDL_Keysym &keysym, TranslatedKey *keys) {
  SDL_Keycode key = keysym.sym;
  const Uint16 mod = keysym.mod;
  const bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  switch (key) {
    case SDLK_ESCAPE:
      return single(keys, CODE_ESC);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return single(keys, CODE_ENTER);
    case SDLK_BACKSPACE:
      return single(keys, CODE_BACKSPACE);
    case SDLK_TAB:
      return single(keys, CODE_TAB);
    default:
      break;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    // Ctrl and Alt together is how some systems report AltGr: leave that to the text.
    if (alt && !ctrl) return pair(keys, altLetterCode(char(key)));
    if (ctrl && !alt) return single(keys, uint8_t(key - SDLK_a + 1));
    return 0;
  }
  if ((mod & KMOD_NUM) == 0)
    for (const KeypadKey &k : KEYPAD_KEYS)
      if (k.key == key) key = k.standsFor;
  for (const Extended &e : EXTENDED_KEYS)
    if (e.sdlKey == key) return pair(keys, extendedKeyCode(e.key, shift, ctrl, alt));
  return 0;
}

// Decodes UTF-8; characters 1..255 are keys, the rest and malformed bytes are skipped.
int translateText(const char *text, TranslatedKey *keys) {
  int count = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0 && count < MAX_KEYS_PER_EVENT) {
    unsigned long point = *p;
    int length = 1;
    if (point >= 0xF0)
      length = 4, point &= 0x07;
    else if (point >= 0xE0)
      length = 3, point &= 0x0F;
    else if (point >= 0xC0)
      length = 2, point &= 0x1F;
    else if (point >= 0x80)
      length = 0;  // a stray continuation byte
    bool valid = length > 0;
    for (int i = 1; i < length && valid; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        length = i;
      } else {
        point = (point << 6) | (p[i] & 0x3F);
      }
    }
    p += length > 0 ? length : 1;
    if (valid && point >= 1 && point <= 255) count += single(keys + count, uint8_t(point));
  }
  return count;
}

}  // namespace

int translateEvent(KeyTranslation &state, const SDL_Event &event,
                   TranslatedKey keys[MAX_KEYS_PER_EVENT]) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const int count = translateKeyDown(event.key.keysym, keys);
      state.swallowText = count > 0;
      return count;
    }
    case SDL_TEXTINPUT:
      if (state.swallowText) {
        state.swallowText = false;
        return 0;
      }
      return translateText(event.text.text, keys);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return pair(keys, CLOSE_REQUEST_CODE);
      return 0;
    default:
      return 0;
  }
}
