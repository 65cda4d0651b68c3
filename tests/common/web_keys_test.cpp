// The page's key translation against the codes the programs are promised, by a table of keydown
// events as a browser reports them (`key` and the modifiers held).
#include "web_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A key string as the browser reports it, the modifier bits held, and the expected codes; an empty
// vector means no key.
struct Case {
  const char *key;
  int modifiers;
  std::vector<int> codes;
};

// The codes of the one key a keydown gives, empty for none.
std::vector<int> translate(const char *key, int modifiers) {
  const TranslatedKeys keys = translateWebKey(key, modifiers);
  EXPECT_LE(keys.count, 1) << key;
  if (keys.count == 0) return {};
  return std::vector<int>(keys.keys[0].codes, keys.keys[0].codes + keys.keys[0].count);
}

// M is the system modifier; in the tables, any key with it held gives nothing.
constexpr int S = MODIFIER_SHIFT, C = MODIFIER_CTRL, A = MODIFIER_ALT, M = MODIFIER_SYSTEM;

TEST(WebKeys, CharactersAndControlKeysGiveOneCode) {
  // Traces: m with Ctrl gives 13 as a Ctrl+letter code, and A with Ctrl+Shift gives 1, so Shift
  // does not change it. Ctrl+Alt gives the character itself. Strings holding more than one
  // character, incomplete byte sequences and characters above 255 give nothing.
  const Case cases[] = {
      {"a", 0, {'a'}},     {"A", S, {'A'}},     {"H", S, {'H'}},    {"1", 0, {'1'}},
      {"!", S, {'!'}},     {" ", 0, {32}},      {" ", S, {32}},     {"Escape", 0, {27}},
      {"Escape", S, {27}}, {"Enter", 0, {13}},  {"Enter", C, {13}}, {"Backspace", 0, {8}},
      {"Tab", 0, {9}},     {"Tab", S, {9}},     {"é", 0, {0xE9}},   {"ÿ", 0, {0xFF}},
      {"a", C, {1}},       {"z", C, {26}},      {"A", C | S, {1}},  {"m", C, {13}},
      {"@", C | A, {'@'}}, {"q", C | A, {'q'}}, {"€", 0, {}},       {"😀", 0, {}},
      {"Shift", S, {}},    {"Control", C, {}},  {"Dead", 0, {}},    {"Unidentified", 0, {}},
      {"F13", 0, {}},      {"F11", 0, {}},      {"F11", S, {}},     {"F11", A, {}},
      {"Pause", 0, {}},    {"", 0, {}},         {"a", M, {}},       {"ArrowUp", M, {}},
      {"ab", 0, {}},       {"\xC3", 0, {}},     {"\x80", 0, {}},    {"\xC3\xA9\xA9", 0, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(translate(c.key, c.modifiers), c.codes) << c.key;
}

TEST(WebKeys, KeysWithoutACharacterGiveZeroAndTheirModifiedSecondCode) {
  // Shift leaves an arrow's code unchanged (ArrowUp 72 with or without it). Ctrl+Alt on ArrowUp
  // gives Alt's 152.
  const Case cases[] = {
      {"ArrowUp", 0, {0, 72}},     {"ArrowUp", S, {0, 72}},    {"ArrowUp", C, {0, 141}},
      {"ArrowUp", A, {0, 152}},    {"ArrowLeft", 0, {0, 75}},  {"ArrowLeft", C, {0, 115}},
      {"ArrowLeft", A, {0, 155}},  {"ArrowRight", 0, {0, 77}}, {"ArrowRight", C, {0, 116}},
      {"ArrowRight", A, {0, 157}}, {"ArrowDown", 0, {0, 80}},  {"ArrowDown", C, {0, 145}},
      {"ArrowDown", A, {0, 160}},  {"Home", 0, {0, 71}},       {"End", 0, {0, 79}},
      {"PageUp", 0, {0, 73}},      {"PageDown", 0, {0, 81}},   {"Insert", 0, {0, 82}},
      {"Delete", 0, {0, 83}},      {"F1", 0, {0, 59}},         {"F1", S, {0, 84}},
      {"F1", C, {0, 94}},          {"F1", A, {0, 104}},        {"F10", 0, {0, 68}},
      {"F12", 0, {0, 134}},        {"F12", A, {0, 140}},       {"ArrowUp", C | A, {0, 152}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(translate(c.key, c.modifiers), c.codes) << c.key << " " << c.modifiers;
}

TEST(WebKeys, AltLettersGiveTheClassicRowCodes) {
  const Case cases[] = {
      {"q", A, {0, 16}}, {"p", A, {0, 25}}, {"a", A, {0, 30}},
      {"l", A, {0, 38}}, {"z", A, {0, 44}}, {"M", A | S, {0, 50}},
  };
  for (const Case &c : cases) EXPECT_EQ(translate(c.key, c.modifiers), c.codes) << c.key;
}

TEST(WebKeys, NoSecondCodeIsEverEsc) {
  const char *names[] = {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End",
                         "PageUp",  "PageDown",  "Insert",    "Delete",     "F1",   "F5",
                         "F9",      "F10",       "F12",       "a",          "k",    "x"};
  // Every modifier value below 8 is tried. Only pairs are checked, since a single code may well be
  // 27, as Escape is.
  for (const char *name : names)
    for (int modifiers = 0; modifiers < 8; ++modifiers) {
      const std::vector<int> codes = translate(name, modifiers);
      if (codes.size() == 2) {
        EXPECT_NE(codes[1], 27) << name << " " << modifiers;
      }
    }
}

}  // namespace
