// The key translation checked against the key codes the programs are promised, by tables of
// event sequences; no window is needed, the events are built by hand as SDL would send them.
#include "sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Zeroes the whole event first, so every field the translation might read but the helper does not
// set is 0. A repeat of 0 is a fresh press and a nonzero repeat is an auto-repeat; the tables
// expect both to give the same key.
SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Built from keyDown, so the release carries the same symbol and no modifiers; only the type and
// state differ. The tables expect no key from any release.
SDL_Event keyUp(SDL_Keycode sym) {
  SDL_Event e = keyDown(sym);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  return e;
}

// A text-input event as SDL sends it alongside or after a press. Printable characters come from
// these events, not from the key presses.
SDL_Event text(const char *utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Copies at most size-1 bytes, so the last byte keeps memset's zero and the text is terminated
  // even at the longest string that fits. Longer input would be cut.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// Only the kind of window event is set. The tables expect a close request to become a key and
// other kinds, such as exposed, shown and focus lost, to give nothing.
SDL_Event windowEvent(Uint8 which) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

SDL_Event quitEvent() {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  return e;
}

using Keys = std::vector<std::vector<int>>;

// Runs events through one translation state, as the window thread does, and collects the keys.
Keys translateAll(std::initializer_list<SDL_Event> events) {
  // A fresh state per call keeps any swallowing left by one case from reaching the next. Events
  // within one call share it and are fed strictly in order, since a text event's fate can depend
  // on the press before it.
  SdlKeyState state{};
  Keys keys;
  for (const SDL_Event &event : events) {
    // One event can give several keys, for example a text event holding several characters, so
    // every translated key is walked.
    const TranslatedKeys out = translateSdlEvent(state, event);
    for (int i = 0; i < out.count; ++i) {
      const TranslatedKey &key = out.keys[i];
      // Each key must be one code or a pair. This is checked key by key, so a malformed key is
      // reported here even before the sequence comparison fails.
      EXPECT_TRUE(key.count == 1 || key.count == 2);
      // Only the first count codes are copied, so unused bytes of the fixed code array never
      // affect the comparison.
      keys.push_back(std::vector<int>(key.codes, key.codes + key.count));
    }
  }
  return keys;
}

// A named event sequence and the keys expected from it, in order. The name is streamed into the
// failure message to tell the cases apart.
struct Case {
  const char *name;
  std::initializer_list<SDL_Event> events;
  Keys expected;
};

TEST(SdlKeys, KeysWithoutACharacterGiveZeroAndASecondCode) {
  // The counts differ on purpose. In function keys, 13 presses give 12 keys because F13 gives
  // none. F1 gives 59, or 84, 94 and 104 with Shift, Ctrl and Alt. In the NumLock-off keypad, 12
  // presses give 11 keys because keypad 5 gives none. With NumLock on, the presses give nothing
  // and the digit comes from the text.
  const Case cases[] = {
      {"Up plain/Shift/Ctrl/Alt",
       {keyDown(SDLK_UP), keyDown(SDLK_UP, KMOD_LSHIFT), keyDown(SDLK_UP, KMOD_LCTRL),
        keyDown(SDLK_UP, KMOD_LALT)},
       {{0, 72}, {0, 72}, {0, 141}, {0, 152}}},
      {"Down, Left, Right with each modifier",
       {keyDown(SDLK_DOWN), keyDown(SDLK_DOWN, KMOD_RCTRL), keyDown(SDLK_DOWN, KMOD_RALT),
        keyDown(SDLK_LEFT, KMOD_RSHIFT), keyDown(SDLK_LEFT, KMOD_LCTRL),
        keyDown(SDLK_LEFT, KMOD_LALT), keyDown(SDLK_RIGHT), keyDown(SDLK_RIGHT, KMOD_LCTRL),
        keyDown(SDLK_RIGHT, KMOD_LALT)},
       {{0, 80}, {0, 145}, {0, 160}, {0, 75}, {0, 115}, {0, 155}, {0, 77}, {0, 116}, {0, 157}}},
      {"Home, End, PgUp, PgDn, Ins, Del",
       {keyDown(SDLK_HOME), keyDown(SDLK_HOME, KMOD_LCTRL), keyDown(SDLK_HOME, KMOD_LALT),
        keyDown(SDLK_END, KMOD_LCTRL), keyDown(SDLK_END, KMOD_LALT), keyDown(SDLK_PAGEUP),
        keyDown(SDLK_PAGEUP, KMOD_LCTRL), keyDown(SDLK_PAGEUP, KMOD_LALT),
        keyDown(SDLK_PAGEDOWN, KMOD_LSHIFT), keyDown(SDLK_PAGEDOWN, KMOD_LCTRL),
        keyDown(SDLK_PAGEDOWN, KMOD_LALT), keyDown(SDLK_INSERT), keyDown(SDLK_INSERT, KMOD_LCTRL),
        keyDown(SDLK_INSERT, KMOD_LALT), keyDown(SDLK_DELETE), keyDown(SDLK_DELETE, KMOD_LCTRL),
        keyDown(SDLK_DELETE, KMOD_LALT)},
       {{0, 71},
        {0, 119},
        {0, 151},
        {0, 117},
        {0, 159},
        {0, 73},
        {0, 132},
        {0, 153},
        {0, 81},
        {0, 118},
        {0, 161},
        {0, 82},
        {0, 146},
        {0, 162},
        {0, 83},
        {0, 147},
        {0, 163}}},
      {"function keys",
       {keyDown(SDLK_F1), keyDown(SDLK_F1, KMOD_LSHIFT), keyDown(SDLK_F1, KMOD_LCTRL),
        keyDown(SDLK_F1, KMOD_LALT), keyDown(SDLK_F10), keyDown(SDLK_F10, KMOD_LSHIFT),
        keyDown(SDLK_F10, KMOD_LCTRL), keyDown(SDLK_F10, KMOD_LALT), keyDown(SDLK_F12),
        keyDown(SDLK_F12, KMOD_LSHIFT), keyDown(SDLK_F12, KMOD_LCTRL), keyDown(SDLK_F12, KMOD_LALT),
        keyDown(SDLK_F13)},
       {{0, 59},
        {0, 84},
        {0, 94},
        {0, 104},
        {0, 68},
        {0, 93},
        {0, 103},
        {0, 113},
        {0, 134},
        {0, 136},
        {0, 138},
        {0, 140}}},
      {"Alt wins over Ctrl and Shift on the cursor keys",
       {keyDown(SDLK_UP, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT),
        keyDown(SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT)},
       {{0, 152}, {0, 141}}},
      {"keypad with NumLock off is the cursor block",
       {keyDown(SDLK_KP_8), keyDown(SDLK_KP_2), keyDown(SDLK_KP_4), keyDown(SDLK_KP_6),
        keyDown(SDLK_KP_7), keyDown(SDLK_KP_1), keyDown(SDLK_KP_9), keyDown(SDLK_KP_3),
        keyDown(SDLK_KP_0), keyDown(SDLK_KP_PERIOD), keyDown(SDLK_KP_8, KMOD_LCTRL),
        keyDown(SDLK_KP_5)},
       {{0, 72},
        {0, 80},
        {0, 75},
        {0, 77},
        {0, 71},
        {0, 79},
        {0, 73},
        {0, 81},
        {0, 82},
        {0, 83},
        {0, 141}}},
      {"keypad with NumLock on types digits",
       {keyDown(SDLK_KP_8, KMOD_NUM), text("8"), keyDown(SDLK_KP_PERIOD, KMOD_NUM), text(".")},
       {{56}, {46}}},
      {"repeat of a held key queues like a fresh press",
       {keyDown(SDLK_RIGHT), keyDown(SDLK_RIGHT, KMOD_NONE, 1), keyDown(SDLK_RIGHT, KMOD_NONE, 1)},
       {{0, 77}, {0, 77}, {0, 77}}},
  };
  // Each case runs through its own state, and its name marks any failure.
  for (const Case &c : cases) EXPECT_EQ(translateAll(c.events), c.expected) << c.name;
}

TEST(SdlKeys, CharactersComeFromTextAndControlKeysFromPresses) {
  // Worked traces: keyDown(h) then text h gives only 104, because the plain press gives nothing.
  // Ctrl+letter gives 1 to 26 from the press, with Shift ignored (Ctrl+Shift+c is 3). For
  // Ctrl+Alt, both presses give nothing. The first text lies above 255 and is dropped, so only @
  // (64) remains. Two-byte texts give 233 and 255, while the longer ones give nothing.
  const Case cases[] = {
      {"letters as typed, Shift+h is H",
       {keyDown(SDLK_h), text("h"), keyDown(SDLK_LSHIFT, KMOD_LSHIFT), keyDown(SDLK_h, KMOD_LSHIFT),
        text("H")},
       {{104}, {72}}},
      {"Space, digits, punctuation",
       {keyDown(SDLK_SPACE), text(" "), keyDown(SDLK_1), text("1"), text("~")},
       {{32}, {49}, {126}}},
      {"Esc, Enter, keypad Enter, Backspace, Tab",
       {keyDown(SDLK_ESCAPE), keyDown(SDLK_RETURN), keyDown(SDLK_KP_ENTER), keyDown(SDLK_BACKSPACE),
        keyDown(SDLK_TAB), keyDown(SDLK_ESCAPE, KMOD_LSHIFT)},
       {{27}, {13}, {13}, {8}, {9}, {27}}},
      {"Ctrl+letter is the control code",
       {keyDown(SDLK_a, KMOD_LCTRL), keyDown(SDLK_z, KMOD_RCTRL),
        keyDown(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT)},
       {{1}, {26}, {3}}},
      {"Alt+letter is the classic Alt code by keyboard row",
       {keyDown(SDLK_q, KMOD_LALT), keyDown(SDLK_p, KMOD_LALT), keyDown(SDLK_a, KMOD_RALT),
        keyDown(SDLK_l, KMOD_LALT), keyDown(SDLK_z, KMOD_LALT), keyDown(SDLK_m, KMOD_LALT),
        keyDown(SDLK_h, KMOD_LALT | KMOD_LSHIFT)},
       {{0, 16}, {0, 25}, {0, 30}, {0, 38}, {0, 44}, {0, 50}, {0, 35}}},
      {"Ctrl+Alt+letter is left to the text (AltGr)",
       {keyDown(SDLK_e, KMOD_LCTRL | KMOD_LALT), text("\xE2\x82\xAC"),
        keyDown(SDLK_q, KMOD_LCTRL | KMOD_LALT), text("@")},
       {{64}}},
      {"characters 128..255 pass, the rest of Unicode is ignored",
       {text("\xC3\xA9"), text("\xC3\xBF"), text("\xC4\x80"), text("\xF0\x9F\x98\x80")},
       {{233}, {255}}},
      {"several characters in one text event are several keys",
       {text("ab\xC3\xA9")},
       {{97}, {98}, {233}}},
      {"malformed UTF-8 is skipped, what follows survives",
       {text("\x80x"), text("\xC3y"), text("\xE2\x82z")},
       {{120}, {121}, {122}}},
      {"modifier keys alone give nothing",
       {keyDown(SDLK_LSHIFT, KMOD_LSHIFT), keyDown(SDLK_RSHIFT, KMOD_RSHIFT),
        keyDown(SDLK_LCTRL, KMOD_LCTRL), keyDown(SDLK_RCTRL, KMOD_RCTRL),
        keyDown(SDLK_LALT, KMOD_LALT), keyDown(SDLK_RALT, KMOD_RALT), keyDown(SDLK_LGUI),
        keyDown(SDLK_CAPSLOCK), keyDown(SDLK_NUMLOCKCLEAR), keyDown(SDLK_MODE)},
       {}},
      {"F11 and Pause, the window's own keys, give nothing with any modifier",
       {keyDown(SDLK_F11), keyDown(SDLK_F11, KMOD_LSHIFT), keyDown(SDLK_F11, KMOD_LCTRL),
        keyDown(SDLK_F11, KMOD_LALT), keyDown(SDLK_PAUSE), keyDown(SDLK_PAUSE, KMOD_LCTRL)},
       {}},
      {"releases, mouse and quit give nothing",
       {keyUp(SDLK_a), keyUp(SDLK_UP), keyUp(SDLK_ESCAPE), quitEvent()},
       {}},
  };
  // Each case runs through its own state, and its name marks any failure.
  for (const Case &c : cases) EXPECT_EQ(translateAll(c.events), c.expected) << c.name;
}

// SDL may follow a key press with the text of the same press; when the press already gave its
// codes, that text must not become a second key. A press that gave nothing ends the swallowing.
TEST(SdlKeys, TextOfAPressThatGaveCodesIsSwallowedOnce) {
  // Traces: Esc gives 27 and swallows text a, so text b passes as 98. Ctrl+a gives 1, then the
  // plain b press gives nothing and ends the swallowing, so text b gives 98. Up gives 0,72, then
  // the Shift press gives nothing, so text A gives 65. Each Alt+x press, repeats included,
  // swallows the x that follows it.
  const Case cases[] = {
      {"Alt+q then its text 'q'", {keyDown(SDLK_q, KMOD_LALT), text("q")}, {{0, 16}}},
      {"Ctrl+a with no text, then a plain 'b'",
       {keyDown(SDLK_a, KMOD_LCTRL), keyDown(SDLK_b), text("b")},
       {{1}, {98}}},
      {"held Alt+x repeats, each text swallowed",
       {keyDown(SDLK_x, KMOD_LALT), text("x"), keyDown(SDLK_x, KMOD_LALT, 1), text("x")},
       {{0, 45}, {0, 45}}},
      {"only one text is swallowed", {keyDown(SDLK_ESCAPE), text("a"), text("b")}, {{27}, {98}}},
      {"a modifier press clears it",
       {keyDown(SDLK_UP), keyDown(SDLK_LSHIFT), text("A")},
       {{0, 72}, {65}}},
  };
  // Each case runs through its own state, and its name marks any failure.
  for (const Case &c : cases) EXPECT_EQ(translateAll(c.events), c.expected) << c.name;
}

// The longest text SDL sends, a word from an input method or a paste: every character a key of
// its own, none dropped, in order.
TEST(SdlKeys, AFullTextEventGivesAKeyPerCharacter) {
  // This is 31 characters, the longest string text() can hold. The ASSERT stops the test if the
  // field size differs, rather than comparing against a cut-down string.
  const std::string typed = "the quick brown fox jumps over!";
  ASSERT_EQ(typed.size(), sizeof(SDL_TextInputEvent::text) - 1);
  Keys expected;
  // Each character's own code becomes a single-code key; all are ASCII, so int(c) is positive.
  for (char c : typed) expected.push_back({int(c)});
  EXPECT_EQ(translateAll({text(typed.c_str())}), expected);
}

TEST(SdlKeys, CloseRequestIsAnOrdinaryKey) {
  // A window close and Alt+F4 both give 0,107, so a program sees one close key whichever way the
  // user asks.
  EXPECT_EQ(translateAll({windowEvent(SDL_WINDOWEVENT_CLOSE)}), (Keys{{0, 107}}));
  EXPECT_EQ(translateAll({keyDown(SDLK_F4, KMOD_LALT)}), (Keys{{0, 107}}));
  EXPECT_EQ(translateAll({windowEvent(SDL_WINDOWEVENT_EXPOSED), windowEvent(SDL_WINDOWEVENT_SHOWN),
                          windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}),
            Keys{});
}

// Every key SDL can name, under every combination of modifiers: a two-code key never has 27 as
// its second code, and a key is always one code or 0 and one code.
TEST(SdlKeys, NoSecondCodeIsEverEsc) {
  // Six modifier bits; combo runs 0 to 63, so every subset of them is tried with every key.
  const Uint16 mods[] = {KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_NUM, KMOD_CAPS, KMOD_MODE};
  std::vector<SDL_Keycode> syms;
  // Codes 0 to 127 cover the ASCII keycodes, and SDL_SCANCODE_TO_KEYCODE adds a keycode for every
  // scancode SDL knows.
  for (int c = 0; c < 128; ++c) syms.push_back(c);
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) syms.push_back(SDL_SCANCODE_TO_KEYCODE(s));
  int pairs = 0;
  for (SDL_Keycode sym : syms) {
    for (int combo = 0; combo < 1 << 6; ++combo) {
      Uint16 mod = KMOD_NONE;
      for (int m = 0; m < 6; ++m)
        if (combo & (1 << m)) mod = Uint16(mod | mods[m]);
      // A fresh state for each press, so every press is judged alone.
      SdlKeyState state{};
      const TranslatedKeys out = translateSdlEvent(state, keyDown(sym, mod));
      // A single press never yields more than one key; stopping here avoids reading keys beyond
      // the first.
      ASSERT_LE(out.count, 1);
      if (out.count == 1 && out.keys[0].count == 2) {
        ++pairs;
        EXPECT_EQ(out.keys[0].codes[0], 0);
        EXPECT_NE(out.keys[0].codes[1], 27) << "key " << sym << " mod " << mod;
        // The second code of a pair is also never 0.
        EXPECT_NE(out.keys[0].codes[1], 0) << "key " << sym << " mod " << mod;
      }
    }
  }
  // Makes sure some pairs were checked at all, so the loop cannot pass without testing anything.
  EXPECT_GT(pairs, 0);
}

}  // namespace
