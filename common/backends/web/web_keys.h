// The translation from a page's keyboard events to the key codes ReadKey hands out, the same
// codes the window gives for the same keys. A pure function, so that a table can test it without
// a browser; it knows nothing of the key queue or the page.
#pragma once

#include <cstdint>

#include "keycodes.h"

// Called by the browser backend for every keydown, with the event's `key` in UTF-8 and the
// modifiers held (MODIFIER_*, the system key among them, as the page reads them off the event):
// the key, or none.
TranslatedKeys translateWebKey(const char *key, int modifiers);
