// The cities of one round and the cheapest-insertion tour through them. It only computes: it
// draws nothing, reads no keys and keeps nothing between calls beyond the tables themselves.
#pragma once

#include <cstdint>

struct Point {
  double x;
  double y;
};

constexpr int32_t CITY_COUNT = 50;
constexpr int32_t INITIAL_TOUR_SIZE = 3;

// Larger than any detour two cities of the drawing area can cause, so the first edge always wins
// over it.
constexpr double COST_SENTINEL = 1e10;

// The tables are 1-based: positions 1 .. CITY_COUNT, index 0 unused.
extern Point tour[CITY_COUNT + 1];
extern int32_t tourCount;
extern Point pending[CITY_COUNT + 1];
extern int32_t pendingCount;
extern Point newTour[CITY_COUNT + 1];
extern int32_t newTourCount;

// Euclidean distance, the square root rounded to a 64-bit significand and then to a double; the
// same bits whichever point comes first.
double pointDistance(Point a, Point b);

// Inserts pending[1 .. pendingCount], in that order, into the closed tour tour[1 .. tourCount],
// each into the edge where its detour costs least (the first such edge on a tie). The caller keeps
// tourCount + pendingCount within CITY_COUNT; pending and pendingCount are left as they were.
void buildTour();
