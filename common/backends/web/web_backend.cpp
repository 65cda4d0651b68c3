// The browser backend: the program runs on the page's main thread, built with ASYNCIFY, so that
// waiting for a key, waiting while the drawing is paused and sleeping hand the thread back to the
// page. At each animation frame after a change the page takes the tiles that changed, converted
// here into its pixels, and puts them on its canvas (page.js, the page's own part); it turns
// keydown events and touch buttons into keys through translateWebKey, and sets the pace from its
// controls. No timers while waiting. Every session is seeded (ticksFromSeed), from the page's
// address or by the page, so that the page can hand it on as a link.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "backend.h"
#include "command_line.h"
#include "web_keys.h"

namespace {

constexpr int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
// Where the page writes a keydown's `key` (UTF-8) before calling webKeyDown.
char keyText[64];
// What changed since the last animation frame: the runs of tiles converted into picture, the
// rectangles the page puts on its canvas.
CanvasChanges changes;
// The picture as the page's canvas shows it, in the byte order of the page's pixels (red, green,
// blue, alpha): converted here, tile by tile, so that the page's own script copies rectangles of
// it and converts nothing, not even the whole picture of its first frame, which a script not yet
// compiled would take tens of milliseconds over.
uint32_t picture[CANVAS_HEIGHT][CANVAS_WIDTH];
uint32_t paletteWords[PALETTE_SIZE];

}  // namespace

// The page's side of each operation, in page.js. pageOpen hands the page, with the addresses,
// every size and layout it reads out of memory (the picture, the change rectangles, the key
// buffer), the modifier bits the key translation reads, and the pace (its slowest, normal and
// fastest speeds, the normal rate and the display frame), so that the page copies none of them.
EM_JS(void, pageOpen,
      (const char *title, const uint32_t *picture, int width, int height, char *keyBuffer,
       int keyBufferSize, const DirtyRect *rects, int rectSize, int rectX1, int rectY1, int rectX2,
       int rectY2, int shift, int ctrl, int alt, int system, int paceSlowest, int paceNormal,
       int paceFastest, int paceRate, int frameTime),
      {
        Module.platformPage.open({
          title : UTF8ToString(title),
          picture,
          width,
          height,
          keyBuffer,
          keyBufferSize,
          rects,
          rectSize,
          rectX1,
          rectY1,
          rectX2,
          rectY2,
          modifiers : {shift, ctrl, alt, system},
          pace : {
            slowest : paceSlowest,
            normal : paceNormal,
            fastest : paceFastest,
            rate : paceRate,
            frameTime
          }
        });
      });
EM_JS(void, pageClose, (), { Module.platformPage.close(); });
EM_JS(void, pageRequestFrame, (), { Module.platformPage.requestFrame(); });
EM_ASYNC_JS(void, pageWaitForKey, (), { await Module.platformPage.nextKey(); });
EM_ASYNC_JS(void, pageWaitForPace, (), { await Module.platformPage.paceChanged(); });
EM_JS(double, pageWallClock, (), { return Module.platformPage.wallClock(); });
// The page's side of the session's start (startFromAddress, below).
EM_JS(int, pageAddressText, (const char *name, char *text, int size),
      { return Module.platformPage.addressText(UTF8ToString(name), text, size); });
EM_JS(double, pageOwnSeed, (), { return Module.platformPage.ownSeed(); });
EM_JS(void, pageSession, (double seed, int seedNamed, int speed, int speedNamed),
      { Module.platformPage.session(seed, Boolean(seedNamed), speed, Boolean(speedNamed)); });

namespace {

// Room for a seed's or a speed's text from the address: the longest either parser takes in its
// plainest form is 12 characters (0.0009765625); a longer text is taken as no seed or speed.
constexpr int ADDRESS_TEXT_SIZE = 64;

// The address's text for name, read with parse: whether the address names one that parse takes.
// The page gives -1 where the address has none, -2 where it has more than one.
template <typename Value>
bool fromAddress(const char *name, bool (*parse)(const char *, Value &), Value &value) {
  char text[ADDRESS_TEXT_SIZE];
  const int length = pageAddressText(name, text, ADDRESS_TEXT_SIZE);
  // A text the room cannot hold, or with a zero byte in it, would be read as some other text.
  if (length < 0 || length >= ADDRESS_TEXT_SIZE || int(std::strlen(text)) != length) return false;
  return parse(text, value);
}

// The session the page's address asks for, read before main: orbilan seeds its random source
// before it opens its window, so pageOpen would be too late. The address's seed and speed are
// read by the desktop command line's parsers, so that a page and a command line take the same
// texts; without a seed there, or with one that cannot be used, the page's own seed is the
// session's. The page is told what came of it all, for its notes, its link and its speed.
bool startFromAddress() {
  uint32_t seed = 0;
  const bool seedNamed = fromAddress("seed", parseSeed, seed);
  int speed = PACE_NORMAL;
  const bool speedNamed = fromAddress("speed", parseSpeed, speed);
  double sessionSeed = seed;
  if (!seedNamed) sessionSeed = pageOwnSeed();
  // A page whose tick count a test fixed (pageWallClock) runs on that count, unseeded, as the
  // memory backend's fixed count does.
  if (sessionSeed >= 0) ticksFromSeed(uint32_t(sessionSeed));
  pageSession(sessionSeed, seedNamed, speed, speedNamed);
  return true;
}

[[maybe_unused]] const bool sessionStarted = startFromAddress();

}  // namespace

// Called by the page for every keydown and touch button, with the key's name in keyText: queues
// the key's codes and returns how many keys there were, so that the page knows the key was used.
extern "C" EMSCRIPTEN_KEEPALIVE int webKeyDown(int modifiers) {
  keyText[sizeof keyText - 1] = 0;
  const TranslatedKeys keys = translateWebKey(keyText, modifiers);
  for (int i = 0; i < keys.count; ++i)
    keyQueuePush(sharedKeys(), keys.keys[i].codes, keys.keys[i].count);
  return keys.count;
}

// Called by the page's pace controls: the speed (a power of two, backend.h), and whether the
// drawing is paused. The page then wakes a drawing that waits for the pace.
extern "C" EMSCRIPTEN_KEEPALIVE void webSetPace(int speed, int paused) {
  paceSetSpeed(speed);
  paceSetPaused(paused != 0);
}

// Called by the page's step control while the drawing is paused: one display frame's drawing.
extern "C" EMSCRIPTEN_KEEPALIVE void webStep() {
  paceStep();
}

// Called by the page at each animation frame: takes what changed since the last frame, converts
// its runs of tiles through the palette into picture and returns how many rectangles of it, in
// changes.rects, the page is to put on its canvas: 0 when nothing changed.
extern "C" EMSCRIPTEN_KEEPALIVE int webTakeChanges() {
  const Canvas &canvas = sharedCanvas();
  canvasTakeChanges(sharedCanvas(), changes);
  for (int i = 0; i < changes.runCount; ++i) {
    const DirtyRect run = tileRunRect(changes.runs[i]);
    for (int y = run.y1; y <= run.y2; ++y)
      for (int x = run.x1; x <= run.x2; ++x) picture[y][x] = paletteWords[canvas.pixels[y][x]];
  }
  return changes.rectCount;
}

// Sleeps cost a trip through the browser's timers, clamped to about 4 ms when chained: at most
// one a display frame.
const int64_t BACKEND_SLEEP_AHEAD = FRAME_TIME;

void backendOpen(const char *title) {
  const Rgb *palette = defaultPalette();
  for (int i = 0; i < PALETTE_SIZE; ++i)
    paletteWords[i] = uint32_t(palette[i].r) | uint32_t(palette[i].g) << 8 |
                      uint32_t(palette[i].b) << 16 | 0xFF000000u;
  // The page's new canvas is black, as the shared canvas is now: its first frame need convert and
  // put only what the program draws from here on. The picture is made black too, since a
  // rectangle the page puts may hold tiles not converted since: left at zero, their pixels would
  // be transparent, which an opaque canvas shows as white, not as its black background.
  std::fill(&picture[0][0], &picture[0][0] + CANVAS_WIDTH * CANVAS_HEIGHT, paletteWords[0]);
  canvasForgetChanges(sharedCanvas());
  static_assert(sizeof(DirtyRect::x1) == 4, "the page reads the rectangles as 32-bit integers");
  pageOpen(title, &picture[0][0], CANVAS_WIDTH, CANVAS_HEIGHT, keyText, int(sizeof keyText),
           changes.rects, int(sizeof(DirtyRect)), int(offsetof(DirtyRect, x1)),
           int(offsetof(DirtyRect, y1)), int(offsetof(DirtyRect, x2)), int(offsetof(DirtyRect, y2)),
           MODIFIER_SHIFT, MODIFIER_CTRL, MODIFIER_ALT, MODIFIER_SYSTEM, PACE_SLOWEST, PACE_NORMAL,
           PACE_FASTEST, DRAWING_CALLS_PER_SECOND, int(FRAME_TIME));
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

// A page has no command line to answer; what is said goes to the browser's console.
void backendSay(const char *text, bool mistake) {
  std::fputs(text, mistake ? stderr : stdout);
}

// Wall-clock milliseconds: the page's monotonic clock starts at every load, so seeds from it
// would repeat from load to load.
uint32_t backendTicks() {
  return uint32_t(std::fmod(pageWallClock(), 4294967296.0));
}
