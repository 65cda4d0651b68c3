// The rounds of the tour demonstrator: scatter, build, wait, draw the tour, wait, decide. Every
// key other than Esc at a round's second read starts the next round; the close box is such a key.
#include "session.h"

#include <cmath>

#include "graph.h"
#include "tour.h"

uint16_t CITY_COLOR;
uint16_t TOUR_COLOR;

namespace {

// The key code read last; only the second read of a round is looked at.
uint8_t lastKey;

// City coordinates are whole numbers, so rounding to nearest (ties to even) never moves them.
int16_t toPixel(double coordinate) {
  return static_cast<int16_t>(std::nearbyint(coordinate));
}

}  // namespace

void scatterPoints() {
  pendingCount = 0;
  tourCount = 0;
  for (int32_t i = 1; i <= CITY_COUNT; ++i) {
    Point city;
    // Random(n) stays below n, so no city lies on the last column or row.
    city.x = static_cast<double>(Random(static_cast<uint32_t>(GetMaxX())));
    city.y = static_cast<double>(Random(static_cast<uint32_t>(GetMaxY())));
    Circle(toPixel(city.x), toPixel(city.y), CITY_RADIUS);
    if (i <= INITIAL_TOUR_SIZE) {
      ++tourCount;
      tour[tourCount] = city;
    } else {
      ++pendingCount;
      pending[pendingCount] = city;
    }
  }
}

void drawTour() {
  const int32_t n = tourCount;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t k = i + 1 > tourCount ? 1 : i + 1;
    Line(toPixel(tour[i].x), toPixel(tour[i].y), toPixel(tour[k].x), toPixel(tour[k].y));
  }
}

int runOrbilan() {
  // Seeded once, before the window opens; every round continues the same sequence.
  Randomize();
  int16_t driver = 3;
  int16_t mode = 6;
  InitGraph(driver, mode, "ORBILAN");
  CITY_COLOR = RGBColor(255, 255, 0);
  TOUR_COLOR = RGBColor(255, 128, 128);
  for (;;) {
    ClearDevice();
    SetColor(CITY_COLOR);
    scatterPoints();
    buildTour();
    // Any code lets the tour be drawn; the second code of a two-code key lands here too.
    lastKey = ReadKey();
    SetColor(TOUR_COLOR);
    drawTour();
    lastKey = ReadKey();
    if (lastKey == CODE_ESC) break;
  }
  CloseGraph();
  return 0;
}
