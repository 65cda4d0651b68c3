// The translation from the window backend's SDL events to the key codes ReadKey hands out. A pure
// function with one small piece of state, so that a table of events can test it without a window;
// it knows nothing of the key queue or of threads.
#pragma once

#include <SDL.h>

#include "keycodes.h"

// A text event carries at most this many characters.
constexpr int MAX_KEYS_PER_EVENT = SDL_TEXTINPUTEVENT_TEXT_SIZE;

// Set when a key press gave codes of its own (Alt+Q, Ctrl+A, Esc), so that the text SDL may send
// right after for the same press is not taken as a second key.
struct KeyTranslation {
  bool swallowText;
};

// Called by the window thread for every event; returns how many keys the event gives (often 0)
// and leaves them in keys.
int translateEvent(KeyTranslation &state, const SDL_Event &event,
                   TranslatedKey keys[MAX_KEYS_PER_EVENT]);
