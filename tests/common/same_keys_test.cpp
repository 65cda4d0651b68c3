// The window, the page and Windows give the same codes for the same keys: every key with codes of
// its own, every letter, and a few other characters, plain and with modifiers, each sent through
// its translation as its system reports the press.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdl_keys.h"
#include "web_keys.h"
#include "win32_keys.h"

namespace {

// One key press as each system reports it: SDL's key down and the text event that follows it
// (empty for none), the page's keydown `key`, Windows' WM_KEYDOWN and the WM_CHAR that follows it
// (0 for none); and the modifiers held.
struct Press {
  SDL_Keycode sym;
  std::string sdlText;
  std::string pageKey;
  unsigned virtualKey;
  unsigned windowsChar;
  int modifiers;
};

// Every code of keys, in order, after codes.
void append(std::vector<int> &codes, const TranslatedKeys &keys) {
  for (int i = 0; i < keys.count; ++i)
    codes.insert(codes.end(), keys.keys[i].codes, keys.keys[i].codes + keys.keys[i].count);
}

std::vector<int> fromWindow(const Press &p) {
  SDL_Event events[2];
  std::memset(events, 0, sizeof events);
  events[0].type = SDL_KEYDOWN;
  events[0].key.state = SDL_PRESSED;
  events[0].key.keysym.sym = p.sym;
  events[0].key.keysym.mod = Uint16((p.modifiers & MODIFIER_SHIFT ? KMOD_LSHIFT : 0) |
                                    (p.modifiers & MODIFIER_CTRL ? KMOD_LCTRL : 0) |
                                    (p.modifiers & MODIFIER_ALT ? KMOD_LALT : 0));
  events[1].type = SDL_TEXTINPUT;
  std::strncpy(events[1].text.text, p.sdlText.c_str(), sizeof events[1].text.text - 1);
  SdlKeyState state{};
  std::vector<int> codes;
  for (int e = 0; e < (p.sdlText.empty() ? 1 : 2); ++e)
    append(codes, translateSdlEvent(state, events[e]));
  return codes;
}

std::vector<int> fromPage(const Press &p) {
  std::vector<int> codes;
  append(codes, translateWebKey(p.pageKey.c_str(), p.modifiers));
  return codes;
}

std::vector<int> fromWindows(const Press &p) {
  std::vector<int> codes;
  append(codes, translateWin32Key(p.virtualKey, p.modifiers));
  if (p.windowsChar != 0) append(codes, translateWin32Char(p.windowsChar, p.modifiers));
  return codes;
}

void expectSame(const Press &p) {
  const std::vector<int> window = fromWindow(p);
  EXPECT_FALSE(window.empty()) << p.pageKey << " modifiers " << p.modifiers;
  EXPECT_EQ(fromPage(p), window) << p.pageKey << " modifiers " << p.modifiers;
  EXPECT_EQ(fromWindows(p), window) << p.pageKey << " modifiers " << p.modifiers;
}

constexpr int S = MODIFIER_SHIFT, C = MODIFIER_CTRL, A = MODIFIER_ALT;
constexpr int MODIFIER_MIXES[] = {0, S, C, A, C | S, A | S, C | A};

TEST(SameKeys, KeysWithoutACharacter) {
  struct Names {
    SDL_Keycode sym;
    const char *page;
    unsigned virtualKey;
  };
  const Names keys[] = {
      {SDLK_UP, "ArrowUp", 0x26},     {SDLK_DOWN, "ArrowDown", 0x28},
      {SDLK_LEFT, "ArrowLeft", 0x25}, {SDLK_RIGHT, "ArrowRight", 0x27},
      {SDLK_HOME, "Home", 0x24},      {SDLK_END, "End", 0x23},
      {SDLK_PAGEUP, "PageUp", 0x21},  {SDLK_PAGEDOWN, "PageDown", 0x22},
      {SDLK_INSERT, "Insert", 0x2D},  {SDLK_DELETE, "Delete", 0x2E},
  };
  for (const Names &k : keys)
    for (int m : MODIFIER_MIXES) expectSame({k.sym, "", k.page, k.virtualKey, 0, m});
  for (int f = 1; f <= 12; ++f)
    for (int m : MODIFIER_MIXES)
      if (f != 11)
        expectSame({f <= 10 ? SDLK_F1 + f - 1 : SDLK_F12, "", "F" + std::to_string(f),
                    0x70u + unsigned(f) - 1, 0, m});
}

// F11 and Pause belong to the window (full screen, pause) or, around a page, to the browser.
TEST(SameKeys, FullScreenAndPauseGiveNothing) {
  for (int m : MODIFIER_MIXES) {
    for (const Press &p :
         {Press{SDLK_F11, "", "F11", 0x7A, 0, m}, Press{SDLK_PAUSE, "", "Pause", 0x13, 0, m}}) {
      EXPECT_EQ(fromWindow(p), std::vector<int>{}) << p.pageKey << " modifiers " << m;
      EXPECT_EQ(fromPage(p), std::vector<int>{}) << p.pageKey << " modifiers " << m;
      EXPECT_EQ(fromWindows(p), std::vector<int>{}) << p.pageKey << " modifiers " << m;
    }
  }
}

// Windows follows these presses with the control character they make; SDL sends no text for them.
TEST(SameKeys, ControlKeys) {
  for (int m : MODIFIER_MIXES) {
    const bool ctrl = (m & C) != 0;
    expectSame({SDLK_ESCAPE, "", "Escape", 0x1B, 27, m});
    expectSame({SDLK_RETURN, "", "Enter", 0x0D, ctrl ? 10u : 13u, m});
    expectSame({SDLK_BACKSPACE, "", "Backspace", 0x08, ctrl ? 127u : 8u, m});
    expectSame({SDLK_TAB, "", "Tab", 0x09, 9, m});
  }
}

// A letter's text is the letter as Shift makes it; with Ctrl, SDL sends none and Windows the
// control character. With Ctrl and Alt together the layout decides, so that is left out here.
TEST(SameKeys, Letters) {
  for (char letter = 'a'; letter <= 'z'; ++letter)
    for (int m : {0, S, C, A, C | S, A | S}) {
      const char typed = m & S ? char(letter - 'a' + 'A') : letter;
      const bool ctrl = (m & C) != 0;
      expectSame({SDL_Keycode(letter), ctrl ? "" : std::string(1, typed), std::string(1, typed),
                  unsigned(letter - 'a' + 'A'), ctrl ? unsigned(letter - 'a' + 1) : unsigned(typed),
                  m});
    }
}

// Other characters come from the text on every system, also with Alt held.
TEST(SameKeys, OtherCharacters) {
  for (int m : {0, A}) {
    expectSame({SDLK_1, "1", "1", 0x31, '1', m});
    expectSame({SDLK_1, "!", "!", 0x31, '!', m | S});
    expectSame({SDLK_SPACE, " ", " ", 0x20, ' ', m});
    expectSame({SDLK_2, "\xC3\xA9", "\xC3\xA9", 0x32, 0xE9, m});  // é on a French keyboard
  }
}

}  // namespace
