// The browser backend: the program runs on the page's main thread, built with ASYNCIFY, so that
// waiting for a key, waiting while the drawing is paused and sleeping hand the thread back to the
// page. The page's own part (web/page.js) shows the shared canvas, one animation frame after a
// change, converting only the tiles that changed, turns keydown events and touch buttons into
// keys through translateWebKey, and sets the pace from its controls. No timers while waiting.
#include <emscripten.h>

#include <cmath>
#include <cstddef>

#include "backend.h"
#include "webkeys.h"

namespace {

constexpr int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
// Where the page writes a keydown's `key` (UTF-8) before calling webKeyDown.
char keyText[64];
// What webTakeChanges hands the page at each animation frame.
CanvasChanges changes;

}  // namespace

// The page's side of each operation, in web/page.js. pageOpen hands the page, with the addresses,
// every size and layout it reads out of memory (the picture, the tiles, the change records, the
// key buffer) and the pace's normal and fastest speeds, so that the page copies none of them.
EM_JS(void, pageOpen,
      (const char *title, const uint8_t *pixels, int width, int height, const Rgb *palette,
       int paletteSize, char *keyBuffer, int keyBufferSize, int tileWidth, int tileHeight,
       const TileRun *runs, int runSize, int runFieldSize, int runRow, int runFirst, int runLast,
       const int *rectCount, const DirtyRect *rects, int rectSize, int rectFieldSize, int rectX1,
       int rectY1, int rectX2, int rectY2, int paceNormal, int paceFastest),
      {
        Module.platformPage.open({
          title : UTF8ToString(title),
          pixels,
          width,
          height,
          palette,
          paletteSize,
          keyBuffer,
          keyBufferSize,
          tileWidth,
          tileHeight,
          runs,
          runSize,
          runFieldSize,
          runRow,
          runFirst,
          runLast,
          rectCount,
          rects,
          rectSize,
          rectFieldSize,
          rectX1,
          rectY1,
          rectX2,
          rectY2,
          paceNormal,
          paceFastest
        });
      });
EM_JS(void, pageClose, (), { Module.platformPage.close(); });
EM_JS(void, pageRequestFrame, (), { Module.platformPage.requestFrame(); });
EM_ASYNC_JS(void, pageWaitForKey, (), { await Module.platformPage.nextKey(); });
EM_ASYNC_JS(void, pageWaitForPace, (), { await Module.platformPage.paceChanged(); });
EM_JS(double, pageWallClock, (), { return Module.platformPage.wallClock(); });

// Called by the page for every keydown and touch button, with the key's name in keyText: queues
// the key's codes and returns how many there were, so that the page knows the key was used.
extern "C" EMSCRIPTEN_KEEPALIVE int webKeyDown(int modifiers) {
  keyText[sizeof keyText - 1] = 0;
  uint8_t codes[2];
  const int count = translateWebKey(keyText, modifiers, codes);
  if (count > 0) keyQueuePush(sharedKeys(), codes, count);
  return count;
}

// Called by the page's pace controls: the speed in quarters of the normal pace, and whether the
// drawing is paused. The page then wakes a drawing that waits for the pace.
extern "C" EMSCRIPTEN_KEEPALIVE void webSetPace(int quarters, int paused) {
  paceSetSpeed(quarters);
  paceSetPaused(paused != 0);
}

// Called by the page's step control while the drawing is paused: one display frame's drawing.
extern "C" EMSCRIPTEN_KEEPALIVE void webStep() {
  paceStep();
}

// Called by the page at each animation frame: takes what changed since the last frame into
// changes, whose runs of tiles the page converts and whose rectangles it puts on its canvas.
// Returns the number of runs, 0 when nothing changed.
extern "C" EMSCRIPTEN_KEEPALIVE int webTakeChanges() {
  canvasTakeChanges(sharedCanvas(), changes);
  return changes.runCount;
}

// Sleeps cost a trip through the browser's timers, clamped to about 4 ms when chained: at most
// one a display frame.
const int64_t BACKEND_SLEEP_AHEAD = FRAME_TIME;

void backendOpen(const char *title) {
  Canvas &canvas = sharedCanvas();
  static_assert(sizeof(Rgb) == 3, "the page reads the palette as bytes, three an entry");
  pageOpen(title, &canvas.pixels[0][0], CANVAS_WIDTH, CANVAS_HEIGHT, defaultPalette(), PALETTE_SIZE,
           keyText, int(sizeof keyText), TILE_WIDTH, TILE_HEIGHT, changes.runs,
           int(sizeof(TileRun)), int(sizeof(TileRun::row)), int(offsetof(TileRun, row)),
           int(offsetof(TileRun, first)), int(offsetof(TileRun, last)), &changes.rectCount,
           changes.rects, int(sizeof(DirtyRect)), int(sizeof(DirtyRect::x1)),
           int(offsetof(DirtyRect, x1)), int(offsetof(DirtyRect, y1)), int(offsetof(DirtyRect, x2)),
           int(offsetof(DirtyRect, y2)), PACE_NORMAL, PACE_FASTEST);
}

void backendClose() {
  pageClose();
}

void backendHold() {}
void backendRelease() {}
void backendHoldKeys() {}
void backendReleaseKeys() {}

void backendPresent() {
  pageRequestFrame();
}

void backendWaitForKey() {
  pageWaitForKey();
}

// The page wakes it when one of its controls changes the pace (webSetPace, webStep): until then
// the page schedules nothing for the program.
void backendWaitForPace() {
  pageWaitForPace();
}

void backendSleepUntil(int64_t moment) {
  const int64_t ahead = moment - backendNow();
  emscripten_sleep(
      ahead > 0 ? unsigned((ahead + NANOSECONDS_PER_MILLISECOND - 1) / NANOSECONDS_PER_MILLISECOND)
                : 0);
}

int64_t backendNow() {
  return int64_t(emscripten_get_now() * double(NANOSECONDS_PER_MILLISECOND));
}

// Wall-clock milliseconds: the page's monotonic clock starts at every load, so seeds from it
// would repeat from load to load.
uint32_t backendTicks() {
  return uint32_t(std::fmod(pageWallClock(), 4294967296.0));
}
