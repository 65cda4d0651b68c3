// The memory backend: the shared drawing area with no window behind it. Keys come from a script
// the test fills; in the tests' build every platform call goes into the call log, so that tests
// can check the order of a round. No thread, and the pacing rule's sleeps return at once, on the
// system's clock or on a test's own that they move on: a paused drawing calls the test's hook
// instead of waiting.
#include <chrono>
#include <deque>

#include "backend.h"
#include "calllog.h"
#include "graph.h"
#include "memory.h"

namespace {

std::deque<uint8_t> script;
std::vector<memory::Call> log;
bool shown = false;
void (*keyWaitHook)() = nullptr;
void (*presentHook)() = nullptr;
void (*paceWaitHook)() = nullptr;
bool ticksFixed = false;
uint32_t fixedTicks;
std::string said;
bool saidMistake = false;
bool testClock = false;
int64_t testNow;
void (*sleepHook)(int64_t) = nullptr;
int64_t sleepLateness;  // of the sleep under way, set by its hook

}  // namespace

const int64_t BACKEND_SLEEP_AHEAD = 0;

#if PLATFORM_CALL_LOG
bool callLogging = true;

void logCall(const char *name, std::initializer_list<long> arguments, const char *text) {
  log.push_back(memory::Call{name, arguments, text});
}
#endif

void backendOpen(const char *) {
  shown = true;
}

void backendClose() {
  shown = false;
}

void backendHold() {}
void backendRelease() {}
void backendHoldKeys() {}
void backendReleaseKeys() {}
void backendPresent() {
  if (presentHook != nullptr) presentHook();
}

// The next scripted key goes into the queue: one code, or 0 with the code after it.
void backendWaitForKey() {
  if (keyWaitHook != nullptr) keyWaitHook();
  if (script.empty()) throw memory::KeyScriptExhausted();
  uint8_t codes[2] = {script.front(), 0};
  script.pop_front();
  int count = 1;
  if (codes[0] == 0 && !script.empty()) {
    codes[1] = script.front();
    script.pop_front();
    count = 2;
  }
  keyQueuePush(sharedKeys(), codes, count);
}

void backendSleepUntil(int64_t moment) {
  if (!testClock) return;
  sleepLateness = 0;
  if (sleepHook != nullptr) sleepHook(moment);
  if (moment > testNow) testNow = moment;
  testNow += sleepLateness;
}

int64_t backendNow() {
  if (testClock) return testNow;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// No thread can change the pace while the program's thread waits here: the hook is the only one
// who can, and a pause it leaves in place would never end.
void backendWaitForPace() {
  if (paceWaitHook != nullptr) paceWaitHook();
  if (paceHeld()) throw memory::PausedForGood();
}

void backendSay(const char *text, bool mistake) {
  said += text;
  saidMistake = mistake;
}

uint32_t backendTicks() {
  if (ticksFixed) return fixedTicks;
  return uint32_t(uint64_t(backendNow()) / 1000000u);
}

namespace memory {

void reset() {
  CloseGraph();
  canvasReset(sharedCanvas());
  canvasForgetChanges(sharedCanvas());
  keyQueueClear(sharedKeys());
  script.clear();
  log.clear();
#if PLATFORM_CALL_LOG
  callLogging = true;
#endif
  keyWaitHook = nullptr;
  presentHook = nullptr;
  paceWaitHook = nullptr;
  paceSetPaused(false);
  paceSetSpeed(PACE_NORMAL);
  ticksFixed = false;
  ticksFromClock();
  openFullScreen(false);
  said.clear();
  saidMistake = false;
  testClock = false;
  sleepHook = nullptr;
}

void pushKeys(std::initializer_list<uint8_t> codes) {
  script.insert(script.end(), codes);
}
void pushKeys(const uint8_t *codes, size_t count) {
  script.insert(script.end(), codes, codes + count);
}
size_t keysLeft() {
  return script.size() + size_t(sharedKeys().count);
}

const Canvas &canvas() {
  return sharedCanvas();
}
uint8_t pixel(int x, int y) {
  return sharedCanvas().pixels[y][x];
}
bool windowOpen() {
  return shown;
}

const std::vector<Call> &calls() {
  return log;
}
void clearCalls() {
  log.clear();
}
void setLogging(bool on) {
#if PLATFORM_CALL_LOG
  callLogging = on;
#else
  (void)on;
#endif
}
void setKeyWaitHook(void (*hook)()) {
  keyWaitHook = hook;
}
void setPresentHook(void (*hook)()) {
  presentHook = hook;
}
void setPaceWaitHook(void (*hook)()) {
  paceWaitHook = hook;
}
const std::string &saidText() {
  return said;
}
bool saidAMistake() {
  return saidMistake;
}

void useTestClock(void (*hook)(int64_t moment)) {
  testClock = true;
  testNow = 0;
  sleepHook = hook;
}

void wakeLate(int64_t late) {
  sleepLateness = late;
}

void fixTicks(uint32_t ticks) {
  ticksFixed = true;
  fixedTicks = ticks;
}

}  // namespace memory
