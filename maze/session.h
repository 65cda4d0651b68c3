// The maze game's program body and its rounds.
#pragma once

#include <cstdint>

extern uint8_t lastKey;

// From the openings to the first key read after the trace.
void playRound();

// The whole program: opens the window, plays rounds until Esc, returns the exit code.
int runSinuaro();
