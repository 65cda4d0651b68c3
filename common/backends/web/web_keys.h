// The translation from a page's keyboard events to the key codes ReadKey hands out, the same
// codes the window gives for the same keys. A pure function, so that a table can test it without
// a browser; it knows nothing of the key queue or the page.
#pragma once

#include <cstdint>

#include "keycodes.h"

// The modifier keys held during a keyboard event, as bits: the shared ones and the system key.
constexpr int WEB_SHIFT = MODIFIER_SHIFT;
constexpr int WEB_CTRL = MODIFIER_CTRL;
constexpr int WEB_ALT = MODIFIER_ALT;
constexpr int WEB_META = 8;

// Called by the browser backend for every keydown, with the event's `key` in UTF-8 and its
// modifiers: leaves the key's codes in codes (one code, or 0 and a second code) and returns how
// many, 0 when the key gives none.
int translateWebKey(const char *key, int modifiers, uint8_t codes[2]);
