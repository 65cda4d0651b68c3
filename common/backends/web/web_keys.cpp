// A printable key's `key` is its character with Shift and the layout applied, so characters need
// no table; named keys go through the shared key rules by the page's names. Anything held with
// the system key (Meta) is left to the system.
#include "web_keys.h"

#include <cstring>

namespace {

struct PageName {
  const char *name;
  NamedKey key;
};

constexpr PageName NAMED_KEYS[] = {
    {"Escape", KEY_ESC},
    {"Enter", KEY_ENTER},
    {"Backspace", KEY_BACKSPACE},
    {"Tab", KEY_TAB},
    {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT},
    {"Home", KEY_HOME},
    {"End", KEY_END},
    {"PageUp", KEY_PAGE_UP},
    {"PageDown", KEY_PAGE_DOWN},
    {"Insert", KEY_INSERT},
    {"Delete", KEY_DELETE},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"F6", KEY_F6},
    {"F7", KEY_F7},
    {"F8", KEY_F8},
    {"F9", KEY_F9},
    {"F10", KEY_F10},
    {"F12", KEY_F12},
};

TranslatedKey translateKey(const char *key, int modifiers) {
  if (key == nullptr || key[0] == 0 || (modifiers & MODIFIER_SYSTEM) != 0) return TranslatedKey{};
  for (const PageName &n : NAMED_KEYS)
    if (std::strcmp(key, n.name) == 0) return namedKeyCodes(n.key, modifiers);
  // Any other name of more than one character (Shift, Dead, F13 ...) gives nothing.
  uint32_t point;
  if (key[readUtf8(key, point)] != 0) return TranslatedKey{};
  const TranslatedKey own = point <= 255 ? letterKeyCodes(char(point), modifiers) : TranslatedKey{};
  return own.count > 0 ? own : characterKey(point);
}

}  // namespace

TranslatedKeys translateWebKey(const char *key, int modifiers) {
  TranslatedKeys keys{};
  addKey(keys, translateKey(key, modifiers));
  return keys;
}
