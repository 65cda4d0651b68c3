// Characters come from SDL's text events, so they follow the keyboard layout and Shift; the keys
// with codes of their own come from key presses, by SDL's names over the shared key rules. Key
// releases, mouse and everything else give nothing.
#include "sdl_keys.h"

namespace {

struct SdlName {
  SDL_Keycode sdlKey;
  NamedKey key;
};

constexpr SdlName NAMED_KEYS[] = {
    {SDLK_ESCAPE, KEY_ESC},
    {SDLK_RETURN, KEY_ENTER},
    {SDLK_KP_ENTER, KEY_ENTER},
    {SDLK_BACKSPACE, KEY_BACKSPACE},
    {SDLK_TAB, KEY_TAB},
    {SDLK_UP, KEY_UP},
    {SDLK_DOWN, KEY_DOWN},
    {SDLK_LEFT, KEY_LEFT},
    {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_HOME, KEY_HOME},
    {SDLK_END, KEY_END},
    {SDLK_PAGEUP, KEY_PAGE_UP},
    {SDLK_PAGEDOWN, KEY_PAGE_DOWN},
    {SDLK_INSERT, KEY_INSERT},
    {SDLK_DELETE, KEY_DELETE},
    {SDLK_F1, KEY_F1},
    {SDLK_F2, KEY_F2},
    {SDLK_F3, KEY_F3},
    {SDLK_F4, KEY_F4},
    {SDLK_F5, KEY_F5},
    {SDLK_F6, KEY_F6},
    {SDLK_F7, KEY_F7},
    {SDLK_F8, KEY_F8},
    {SDLK_F9, KEY_F9},
    {SDLK_F10, KEY_F10},
    {SDLK_F12, KEY_F12},
};

// The keypad's digits and point stand for the cursor block while NumLock is off; with NumLock on
// they type their characters through text events.
struct KeypadKey {
  SDL_Keycode key;
  NamedKey standsFor;
};

constexpr KeypadKey KEYPAD_KEYS[] = {
    {SDLK_KP_8, KEY_UP},          {SDLK_KP_2, KEY_DOWN},      {SDLK_KP_4, KEY_LEFT},
    {SDLK_KP_6, KEY_RIGHT},       {SDLK_KP_7, KEY_HOME},      {SDLK_KP_1, KEY_END},
    {SDLK_KP_9, KEY_PAGE_UP},     {SDLK_KP_3, KEY_PAGE_DOWN}, {SDLK_KP_0, KEY_INSERT},
    {SDLK_KP_PERIOD, KEY_DELETE},
};

// Every character of the text fits: each takes at least one byte of it.
static_assert(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1 <= MAX_KEYS_PER_EVENT, "a key per character");

TranslatedKey translateKeyDown(const SDL_Keysym &keysym) {
  const SDL_Keycode sym = keysym.sym;
  const int modifiers = (keysym.mod & KMOD_SHIFT ? MODIFIER_SHIFT : 0) |
                        (keysym.mod & KMOD_CTRL ? MODIFIER_CTRL : 0) |
                        (keysym.mod & KMOD_ALT ? MODIFIER_ALT : 0);
  if (sym >= SDLK_a && sym <= SDLK_z) return letterKeyCodes(char(sym), modifiers);
  for (const SdlName &n : NAMED_KEYS)
    if (n.sdlKey == sym) return namedKeyCodes(n.key, modifiers);
  if ((keysym.mod & KMOD_NUM) == 0)
    for (const KeypadKey &k : KEYPAD_KEYS)
      if (k.key == sym) return namedKeyCodes(k.standsFor, modifiers);
  return TranslatedKey{};
}

void translateText(const char *text, TranslatedKeys &keys) {
  while (*text != 0) {
    uint32_t point;
    text += readUtf8(text, point);
    addKey(keys, characterKey(point));
  }
}

}  // namespace

TranslatedKeys translateSdlEvent(SdlKeyState &state, const SDL_Event &event) {
  TranslatedKeys keys{};
  switch (event.type) {
    case SDL_KEYDOWN:
      addKey(keys, translateKeyDown(event.key.keysym));
      state.swallowText = keys.count > 0;
      break;
    case SDL_TEXTINPUT:
      if (state.swallowText)
        state.swallowText = false;
      else
        translateText(event.text.text, keys);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        addKey(keys, TranslatedKey{{0, CLOSE_REQUEST_CODE}, 2});
      break;
    default:
      break;
  }
  return keys;
}
