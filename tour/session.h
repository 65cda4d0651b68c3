// The tour demonstrator's program body: rounds of random cities and their tour, until Esc is
// pressed while a tour is shown. It never checks the platform's results.
#pragma once

#include <cstdint>

// Palette entries for the RGB colours the rounds are drawn in; the platform resolves them once its
// window is open, so they hold nothing before runOrbilan has called InitGraph.
extern uint16_t CITY_COLOR;
extern uint16_t TOUR_COLOR;

constexpr uint16_t CITY_RADIUS = 2;

// Resets both city counts, then makes 50 cities, drawing each at once in the current colour: the
// first three start the tour, the rest wait in pending, all in the order drawn.
void scatterPoints();

// Draws the closed tour in the current colour, from tour[1] round to tour[1] again.
void drawTour();

// The whole program: seeds, opens the window, plays rounds until Esc, closes; returns the exit
// code.
int runOrbilan();
