// The translation from the window backend's SDL events to the key codes ReadKey hands out. A pure
// function with one small piece of state, so that a table of events can test it without a window;
// it knows nothing of the key queue or of threads.
#pragma once

#include <SDL.h>

#include "keycodes.h"

// Set when a key press gave codes of its own (Alt+Q, Ctrl+A, Esc), so that the text SDL may send
// right after for the same press is not taken as a second key.
struct SdlKeyState {
  bool swallowText;
};

// Called by the window thread for every event: the keys it gives, often none; a text event gives
// one per character.
TranslatedKeys translateSdlEvent(SdlKeyState &state, const SDL_Event &event);
