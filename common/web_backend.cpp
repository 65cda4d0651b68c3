// The browser backend: the program runs on the page's main thread, built with ASYNCIFY, so that
// waiting for a key and sleeping hand the thread back to the page. The page's own part (web/
// page.js) shows the shared area on a canvas, one animation frame after a change, converting only
// the tiles that changed, and turns keydown events and touch buttons into keys through
// translateWebKey. No timers while waiting.
#include <emscripten.h>

#include <cmath>

#include "backend.h"
#include "webkeys.h"

namespace {

constexpr int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
// Where the page writes a keydown's `key` (UTF-8) before calling webKeyDown.
char keyText[64];
// What webTakeChanges hands the page at each animation frame.
CanvasChanges changes;

}  // namespace

// The page's side of each operation, in web/page.js.
EM_JS(void, pageOpen,
      (const char *title, const uint8_t *pixels, const Rgb *palette, char *keyBuffer,
       int keyBufferSize, const TileRun *runs, const int *rectCount, const DirtyRect *rects),
      {
        Module.platformPage.open(UTF8ToString(title), pixels, palette, keyBuffer, keyBufferSize,
                                 runs, rectCount, rects);
      });
EM_JS(void, pageClose, (), { Module.platformPage.close(); });
EM_JS(void, pageRequestFrame, (), { Module.platformPage.requestFrame(); });
EM_ASYNC_JS(void, pageWaitForKey, (), { await Module.platformPage.nextKey(); });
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
  Canvas &area = sharedCanvas();
  pageOpen(title, &area.pixels[0][0], defaultPalette(), keyText, int(sizeof keyText), changes.runs,
           &changes.rectCount, changes.rects);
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

// Nothing on the page pauses the drawing yet: a pause would be looked at once a frame.
void backendWaitForPace() {
  while (paceHeld()) emscripten_sleep(unsigned(FRAME_TIME / NANOSECONDS_PER_MILLISECOND));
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
