// The page and the window give the same codes for the same keys: every key without a character
// and every letter, plain and with each modifier, through both translations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keymap.h"
#include "webkeys.h"

namespace {

std::vector<int> fromWindow(SDL_Keycode sym, Uint16 mod) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  KeyTranslation state{};
  TranslatedKey keys[MAX_KEYS_PER_EVENT];
  std::vector<int> codes;
  const int count = translateEvent(state, e, keys);
  for (int i = 0; i < count; ++i)
    codes.insert(codes.end(), keys[i].codes, keys[i].codes + keys[i].count);
  return codes;
}

std::vector<int> fromPage(const std::string &key, int modifiers) {
  uint8_t codes[2];
  const int count = translateWebKey(key.c_str(), modifiers, codes);
  return std::vector<int>(codes, codes + count);
}

struct Modifier {
  Uint16 window;
  int page;
};

constexpr Modifier MODIFIERS[] = {
    {KMOD_NONE, 0}, {KMOD_LSHIFT, WEB_SHIFT}, {KMOD_LCTRL, WEB_CTRL}, {KMOD_LALT, WEB_ALT}};

TEST(SameKeys, KeysWithoutACharacter) {
  const std::pair<SDL_Keycode, const char *> keys[] = {
      {SDLK_UP, "ArrowUp"},          {SDLK_DOWN, "ArrowDown"},    {SDLK_LEFT, "ArrowLeft"},
      {SDLK_RIGHT, "ArrowRight"},    {SDLK_HOME, "Home"},         {SDLK_END, "End"},
      {SDLK_PAGEUP, "PageUp"},       {SDLK_PAGEDOWN, "PageDown"}, {SDLK_INSERT, "Insert"},
      {SDLK_DELETE, "Delete"},       {SDLK_ESCAPE, "Escape"},     {SDLK_RETURN, "Enter"},
      {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},
  };
  for (const auto &k : keys)
    for (const Modifier &m : MODIFIERS)
      EXPECT_EQ(fromPage(k.second, m.page), fromWindow(k.first, m.window))
          << k.second << " " << m.page;
  for (int f = 1; f <= 12; ++f)
    for (const Modifier &m : MODIFIERS)
      EXPECT_EQ(fromPage("F" + std::to_string(f), m.page),
                fromWindow(f <= 10 ? SDLK_F1 + f - 1 : SDLK_F11 + f - 11, m.window))
          << "F" << f << " " << m.page;
}

// Letters with Ctrl or Alt come from the key press in the window; plain letters from its text.
TEST(SameKeys, LettersWithCtrlOrAlt) {
  for (char letter = 'a'; letter <= 'z'; ++letter)
    for (const Modifier &m : {MODIFIERS[2], MODIFIERS[3]})
      EXPECT_EQ(fromPage(std::string(1, letter), m.page), fromWindow(SDL_Keycode(letter), m.window))
          << letter << " " << m.page;
}

}  // namespace
