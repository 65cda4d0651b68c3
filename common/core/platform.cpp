// The platform calls of graph.h, written once for every backend: the drawing calls over the
// shared canvas, the settings, the colour lookup, the key queue's use and the pacing rule. The
// backend behind them (backend.h) only shows the canvas, waits, sleeps and tells the time.
#include <atomic>
#include <cstdio>

#include "backend.h"
#include "calllog.h"
#include "graph.h"

namespace {

// At most this many drawing calls go by between two looks at the clock.
constexpr int PACING_BATCH = 50;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
// A drawing call's share of the budget at the normal speed: 50 µs.
constexpr int64_t CALL_TIME = NANOSECONDS_PER_SECOND / DRAWING_CALLS_PER_SECOND;
static_assert(CALL_TIME % (int64_t(1) << PACE_FASTEST) == 0, "every speed's call time is exact");
// Lag up to this many display frames, or this many times BACKEND_SLEEP_AHEAD where that is longer
// (a sleep that woke late, a busy moment of the machine), is made up by drawing on without
// sleeping; a longer pause is not banked as credit for a burst. Even a window thread's sleeps wake
// late on a busy machine, now and then by tens of milliseconds: forgetting every lag at once cost
// the fast speeds, whose budget ahead of the clock after a wake-up is a single batch, 5 to 10 % of
// their rate with every core busy.
constexpr int64_t CATCH_UP_FRAMES = 4;

int64_t callTime(int speed) {
  return speed >= 0 ? CALL_TIME >> speed : CALL_TIME << -speed;
}

// How many calls a display frame holds at a speed, at least one.
int frameCalls(int speed) {
  const int64_t calls = FRAME_TIME / callTime(speed);
  return calls > 1 ? int(calls) : 1;
}

Canvas canvas;
KeyQueue keys;
bool windowOpen = false;
// Nothing drawn since the pixels were last made black, so InitGraph need not clear them again:
// clearing the untouched static canvas would fault in every page of it on the way to the first
// window.
bool canvasBlank = true;

// The pace, set by the backend from any thread. Relaxed: the drawing only needs to see a change
// soon, and backendWaitForPace orders the wake-up itself.
std::atomic<int> speed{PACE_NORMAL};
std::atomic<bool> paused{false};
std::atomic<int> stepsAsked{0};
// How many times the drawing has been paused: tells the pause a step was taken in.
std::atomic<unsigned> pauses{0};

// The tick counts from a seed: each read a step further, the step an odd number near 2^32 / phi,
// so that neighbouring seeds give unrelated sessions, not each other's next rounds.
constexpr uint32_t SEED_STEP = 2654435769u;
bool ticksSeeded = false;
uint32_t ticksSeed;
uint32_t ticksRead;
bool fullScreenAtOpen = false;

// The program's thread only.
int64_t budgetEnd;  // on backendNow's clock
int64_t lastSleep;
// The batch under way: the calls drawn of it, how many it holds (a frame's worth at the speed it
// began at, at most PACING_BATCH, so that the slowest speeds look at the clock before every call)
// and its share of the budget.
int callsSinceCheck;
int batchCalls;
int64_t batchTime;
// Drawing calls left of the step being taken while paused, and the pause it was taken in.
int stepCallsLeft;
unsigned stepPause;

void startBatch(int drawn) {
  const int now = speed.load(std::memory_order_relaxed);
  const int calls = frameCalls(now);
  batchCalls = calls < PACING_BATCH ? calls : PACING_BATCH;
  batchTime = batchCalls * callTime(now);
  callsSinceCheck = drawn;
}

void restartBudget() {
  budgetEnd = lastSleep = backendNow();
  startBatch(0);
}

// Called at a drawing call while paused: lets it through when a step has calls left or is asked
// for, and otherwise sleeps until the pace lets the drawing go on. A pause earns no credit.
// Kept out of line: the drawing calls it only while paused.
__attribute__((cold, noinline)) void waitWhilePaused() {
  // A step cut short by a resume is not left over for the next pause.
  if (stepCallsLeft > 0 && stepPause == pauses.load(std::memory_order_relaxed)) {
    --stepCallsLeft;
    return;
  }
  while (paused.load(std::memory_order_relaxed)) {
    int asked = stepsAsked.load(std::memory_order_relaxed);
    if (asked > 0 && stepsAsked.compare_exchange_weak(asked, asked - 1)) {
      // A display frame's drawing at the current speed, this call included.
      stepCallsLeft = frameCalls(paceSpeed()) - 1;
      stepPause = pauses.load(std::memory_order_relaxed);
      break;
    }
    if (asked == 0) backendWaitForPace();
  }
  restartBudget();
}

// Called before every drawing call: a running budget of the pace's rate, kept by deadline and
// looked at once per batch, slept off at most once per frame. The first call after the budget
// starts goes at once; each later batch's first call waits for the budget of the batch before
// it. Time the program spends elsewhere is not banked as credit for a later burst beyond
// CATCH_UP_FRAMES; waiting for a key starts it afresh.
void pace() {
  if (paused.load(std::memory_order_relaxed)) waitWhilePaused();
  if (++callsSinceCheck <= batchCalls) return;
  const int64_t now = backendNow();
  budgetEnd += batchTime;
  // This call begins the next batch, at the speed set now.
  startBatch(1);
  const int64_t catchUpLimit =
      CATCH_UP_FRAMES * (BACKEND_SLEEP_AHEAD > FRAME_TIME ? BACKEND_SLEEP_AHEAD : FRAME_TIME);
  if (budgetEnd < now - catchUpLimit) budgetEnd = now - catchUpLimit;
  // The drawing sleeps once a frame's worth of its budget lies ahead of the clock, so the
  // program's thread wakes once a frame, not once a batch; and a drawing program that falls
  // behind its budget still lets the backend run this often. At the slow speeds, where a batch
  // is longer than that, it sleeps before every batch.
  const int64_t frameAhead = FRAME_TIME - batchTime;
  const int64_t ahead = BACKEND_SLEEP_AHEAD > frameAhead ? BACKEND_SLEEP_AHEAD : frameAhead;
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
  canvasBlank = false;
  if (windowOpen) backendPresent();
  backendRelease();
}

}  // namespace

void paceSetSpeed(int newSpeed) {
  newSpeed = newSpeed < PACE_SLOWEST   ? PACE_SLOWEST
             : newSpeed > PACE_FASTEST ? PACE_FASTEST
                                       : newSpeed;
  speed.store(newSpeed, std::memory_order_relaxed);
}

int paceSpeed() {
  return speed.load(std::memory_order_relaxed);
}

void paceSetPaused(bool pause) {
  if (pause && !pacePaused()) pauses.fetch_add(1, std::memory_order_relaxed);
  if (!pause) stepsAsked.store(0, std::memory_order_relaxed);
  paused.store(pause, std::memory_order_relaxed);
}

void paceSpeedText(int shown, char *text) {
  shown = shown < PACE_SLOWEST ? PACE_SLOWEST : shown > PACE_FASTEST ? PACE_FASTEST : shown;
  if (shown >= 0)
    std::snprintf(text, PACE_TEXT_SIZE, "%d\u00d7", 1 << shown);
  else
    std::snprintf(text, PACE_TEXT_SIZE, "1/%d\u00d7", 1 << -shown);
}

bool pacePaused() {
  return paused.load(std::memory_order_relaxed);
}

void paceStep() {
  if (pacePaused()) stepsAsked.fetch_add(1, std::memory_order_relaxed);
}

bool paceHeld() {
  return pacePaused() && stepsAsked.load(std::memory_order_relaxed) == 0;
}

Canvas &sharedCanvas() {
  return canvas;
}

KeyQueue &sharedKeys() {
  return keys;
}

void InitGraph(int16_t &driver, int16_t &mode, const char *title) {
  noteCall("InitGraph", {driver, mode}, title);
  backendHold();
  if (canvasBlank)
    canvasResetSettings(canvas);
  else
    canvasReset(canvas);
  canvasBlank = true;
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
  noteCall("CloseGraph", {});
  if (!windowOpen) return;
  windowOpen = false;
  backendClose();
}

void ClearDevice() {
  noteCall("ClearDevice", {});
  beginDrawing();
  // A canvas untouched since InitGraph is black, and so is what shows it: clearing it again would
  // only mark every tile, and have the first frame convert and put the whole picture.
  if (!canvasBlank) canvasClear(canvas);
  endDrawing();
}

void SetColor(uint16_t color) {
  noteCall("SetColor", {color});
  canvas.color = uint8_t(color);
}

void SetFillStyle(uint16_t pattern, uint16_t color) {
  noteCall("SetFillStyle", {pattern, color});
  canvas.fillColor = uint8_t(color);
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  noteCall("SetLineStyle", {style, pattern, thickness});
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  noteCall("Line", {x1, y1, x2, y2});
  beginDrawing();
  canvasLine(canvas, x1, y1, x2, y2);
  endDrawing();
}

void Circle(int16_t x, int16_t y, uint16_t r) {
  noteCall("Circle", {x, y, r});
  beginDrawing();
  canvasCircle(canvas, x, y, r);
  endDrawing();
}

void FillEllipse(int16_t x, int16_t y, uint16_t rx, uint16_t ry) {
  noteCall("FillEllipse", {x, y, rx, ry});
  beginDrawing();
  canvasFillEllipse(canvas, x, y, rx, ry);
  endDrawing();
}

int16_t GetMaxX() {
  noteCall("GetMaxX", {});
  return CANVAS_WIDTH - 1;
}

int16_t GetMaxY() {
  noteCall("GetMaxY", {});
  return CANVAS_HEIGHT - 1;
}

uint8_t ReadKey() {
  backendHoldKeys();
  while (keyQueueEmpty(keys)) backendWaitForKey();
  const uint8_t code = keyQueuePop(keys);
  backendReleaseKeys();
  noteCall("ReadKey", {code});
  // Waiting for a key earns no drawing credit.
  restartBudget();
  return code;
}

uint16_t RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  noteCall("RGBColor", {red, green, blue});
  return nearestPaletteEntry(red, green, blue);
}

uint32_t GetTickCount() {
  if (!ticksSeeded) return backendTicks();
  return ticksSeed + ticksRead++ * SEED_STEP;
}

void ticksFromSeed(uint32_t seed) {
  ticksSeeded = true;
  ticksSeed = seed;
  ticksRead = 0;
}

void ticksFromClock() {
  ticksSeeded = false;
}

void openFullScreen(bool full) {
  fullScreenAtOpen = full;
}

bool opensFullScreen() {
  return fullScreenAtOpen;
}
