// The memory backend: the shared drawing area with no window behind it. Keys come from a script
// the test fills, and every call is logged so that tests can check the order of a round. No
// thread and no pacing: sleeping returns at once.
#include <time.h>

#include <deque>

#include "backend.h"
#include "graph.h"
#include "memory.h"

namespace {

std::deque<uint8_t> script;
std::vector<memory::Call> log;
bool logging = true;
bool shown = false;

}  // namespace

const int64_t BACKEND_SLEEP_AHEAD = 0;

void backendNote(const char *name, std::initializer_list<long> arguments, const char *text) {
  if (logging) log.push_back(memory::Call{name, arguments, text});
}

void backendOpen(const char *) {
  shown = true;
}

void backendClose() {
  shown = false;
}

void backendHold() {}
void backendRelease() {}
void backendPresent() {}

// The next scripted code goes into the queue as a key of its own.
void backendWaitForKey() {
  if (script.empty()) throw memory::KeyScriptExhausted();
  const uint8_t code = script.front();
  script.pop_front();
  keyQueuePush(sharedKeys(), &code, 1);
}

void backendSleepUntil(int64_t) {}

int64_t backendNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uint32_t backendTicks() {
  return uint32_t(uint64_t(backendNow()) / 1000000u);
}

namespace memory {

void reset() {
  CloseGraph();
  canvasReset(sharedArea());
  canvasTakeDirty(sharedArea());
  keyQueueClear(sharedKeys());
  script.clear();
  log.clear();
  logging = true;
}

void pushKeys(std::initializer_list<uint8_t> codes) {
  script.insert(script.end(), codes);
}
void pushKeys(const uint8_t *codes, size_t count) {
  script.insert(script.end(), codes, codes + count);
}
size_t keysLeft() {
  return script.size();
}

const Canvas &canvas() {
  return sharedArea();
}
uint8_t pixel(int x, int y) {
  return sharedArea().pixels[y][x];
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
  logging = on;
}

}  // namespace memory
