// The platform calls of graph.h, written once for every backend: the drawing calls over the
// shared area, the settings, the colour lookup, the key queue's use and the pacing rule. The
// backend behind them (backend.h) only shows the area, waits, sleeps and tells the time.
#include "backend.h"
#include "graph.h"

namespace {

// Drawing calls beyond this rate wait, so that a maze visibly grows on screen.
constexpr int DRAWING_CALLS_PER_SECOND = 20000;
// How many drawing calls go by between two looks at the clock.
constexpr int PACING_BATCH = 50;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int64_t BATCH_TIME = NANOSECONDS_PER_SECOND * PACING_BATCH / DRAWING_CALLS_PER_SECOND;
// One display frame. The drawing sleeps once a frame's worth of its budget lies ahead of the
// clock, so the program's thread wakes once a frame, not once a batch; and a drawing program
// that falls behind its budget still lets the backend run this often.
constexpr int64_t FRAME_TIME = NANOSECONDS_PER_SECOND / 60;
constexpr int64_t FRAME_AHEAD = FRAME_TIME - BATCH_TIME;
// Lag up to this many times BACKEND_SLEEP_AHEAD (a sleep that woke late, a busy moment of the
// machine) is made up by drawing on without sleeping; a longer pause is not banked as credit for
// a burst. Where sleeps are exact (BACKEND_SLEEP_AHEAD 0) every lag is forgotten at once.
constexpr int64_t CATCH_UP_SLEEPS = 4;

Canvas area;
KeyQueue keys;
bool windowOpen = false;
// Nothing drawn since the pixels were last made black, so InitGraph need not clear them again:
// clearing the untouched static area would fault in every page of it on the way to the first
// window.
bool areaBlank = true;

int64_t budgetEnd;  // on backendNow's clock
int64_t lastSleep;
int callsSinceCheck;

void restartBudget() {
  budgetEnd = lastSleep = backendNow();
  callsSinceCheck = 0;
}

// Called before every drawing call: a running budget of DRAWING_CALLS_PER_SECOND, kept by
// deadline and looked at once per batch, slept off once per frame. Time the program spends
// elsewhere is not banked as credit for a later burst; waiting for a key starts it afresh.
void pace() {
  if (++callsSinceCheck < PACING_BATCH) return;
  callsSinceCheck = 0;
  const int64_t now = backendNow();
  budgetEnd += BATCH_TIME;
  const int64_t catchUpLimit = CATCH_UP_SLEEPS * BACKEND_SLEEP_AHEAD;
  if (budgetEnd < now - catchUpLimit) budgetEnd = now - catchUpLimit;
  const int64_t ahead = BACKEND_SLEEP_AHEAD > FRAME_AHEAD ? BACKEND_SLEEP_AHEAD : FRAME_AHEAD;
  if (budgetEnd - now >= ahead || now - lastSleep >= FRAME_TIME) {
    backendSleepUntil(budgetEnd);
    lastSleep = backendNow();
  }
}

void beginDrawing() {
  pace();
  backendHold();
}

void endDrawing() {
  areaBlank = false;
  if (windowOpen) backendPresent();
  backendRelease();
}

}  // namespace

Canvas &sharedArea() {
  return area;
}

KeyQueue &sharedKeys() {
  return keys;
}

void InitGraph(int16_t &driver, int16_t &mode, const char *title) {
  backendNote("InitGraph", {driver, mode}, title);
  backendHold();
  if (areaBlank)
    canvasResetSettings(area);
  else
    canvasReset(area);
  areaBlank = true;
  if (windowOpen) {
    // A second InitGraph starts the open window afresh.
    backendPresent();
    backendRelease();
    return;
  }
  backendRelease();
  backendHoldKeys();
  keyQueueClear(keys);
  backendReleaseKeys();
  backendOpen(title);
  windowOpen = true;
  restartBudget();
}

void CloseGraph() {
  backendNote("CloseGraph", {});
  if (!windowOpen) return;
  windowOpen = false;
  backendClose();
}

void ClearDevice() {
  backendNote("ClearDevice", {});
  beginDrawing();
  canvasClear(area);
  endDrawing();
}

void SetColor(uint16_t colour) {
  backendNote("SetColor", {colour});
  area.color = uint8_t(colour);
}

void SetFillStyle(uint16_t pattern, uint16_t colour) {
  backendNote("SetFillStyle", {pattern, colour});
  area.fillColor = uint8_t(colour);
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  backendNote("SetLineStyle", {style, pattern, thickness});
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  backendNote("Line", {x1, y1, x2, y2});
  beginDrawing();
  canvasLine(area, x1, y1, x2, y2);
  endDrawing();
}

void Circle(int16_t x, int16_t y, uint16_t r) {
  backendNote("Circle", {x, y, r});
  beginDrawing();
  canvasCircle(area, x, y, r);
  endDrawing();
}

void FillEllipse(int16_t x, int16_t y, uint16_t rx, uint16_t ry) {
  backendNote("FillEllipse", {x, y, rx, ry});
  beginDrawing();
  canvasFillEllipse(area, x, y, rx, ry);
  endDrawing();
}

int16_t GetMaxX() {
  backendNote("GetMaxX", {});
  return CANVAS_WIDTH - 1;
}

int16_t GetMaxY() {
  backendNote("GetMaxY", {});
  return CANVAS_HEIGHT - 1;
}

uint8_t ReadKey() {
  backendHoldKeys();
  while (keyQueueEmpty(keys)) backendWaitForKey();
  const uint8_t code = keyQueuePop(keys);
  backendReleaseKeys();
  backendNote("ReadKey", {code});
  // Waiting for a key earns no drawing credit.
  restartBudget();
  return code;
}

uint16_t RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  backendNote("RGBColor", {red, green, blue});
  return nearestPaletteEntry(red, green, blue);
}

uint32_t GetTickCount() {
  return backendTicks();
}
