// The memory backend: the shared drawing area with no window behind it. Keys come from a script
// the test fills, and every call is logged so that tests can check the order of a round.
#include <deque>

#include "backend.h"
#include "canvas.h"
#include "graph.h"
#include "memory.h"

namespace {

Canvas area;
std::deque<uint8_t> script;
std::vector<memory::Call> log;
bool logging = true;
bool open = false;

void note(const char *name, std::initializer_list<long> arguments, const char *text = "") {
  if (logging) log.push_back(memory::Call{name, arguments, text});
}

}  // namespace

void backendNote(const char *name, std::initializer_list<long> arguments) {
  note(name, arguments);
}

namespace memory {

void reset() {
  canvasReset(area);
  canvasTakeDirty(area);
  script.clear();
  log.clear();
  logging = true;
  open = false;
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
  return area;
}
uint8_t pixel(int x, int y) {
  return area.pixels[y][x];
}
bool windowOpen() {
  return open;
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

void InitGraph(int16_t &driver, int16_t &mode, const char *title) {
  note("InitGraph", {driver, mode}, title);
  canvasReset(area);
  open = true;
}

void CloseGraph() {
  note("CloseGraph", {});
  open = false;
}

void ClearDevice() {
  note("ClearDevice", {});
  canvasClear(area);
}

void SetColor(uint16_t colour) {
  note("SetColor", {colour});
  area.color = uint8_t(colour);
}

void SetFillStyle(uint16_t pattern, uint16_t colour) {
  note("SetFillStyle", {pattern, colour});
  area.fillColor = uint8_t(colour);
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  note("SetLineStyle", {style, pattern, thickness});
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  note("Line", {x1, y1, x2, y2});
  canvasLine(area, x1, y1, x2, y2);
}

void Circle(int16_t x, int16_t y, uint16_t r) {
  note("Circle", {x, y, r});
  canvasCircle(area, x, y, r);
}

void FillEllipse(int16_t x, int16_t y, uint16_t rx, uint16_t ry) {
  note("FillEllipse", {x, y, rx, ry});
  canvasFillEllipse(area, x, y, rx, ry);
}

int16_t GetMaxX() {
  note("GetMaxX", {});
  return CANVAS_WIDTH - 1;
}

int16_t GetMaxY() {
  note("GetMaxY", {});
  return CANVAS_HEIGHT - 1;
}

uint8_t ReadKey() {
  if (script.empty()) throw memory::KeyScriptExhausted();
  const uint8_t code = script.front();
  script.pop_front();
  note("ReadKey", {code});
  return code;
}

uint16_t RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  note("RGBColor", {red, green, blue});
  return nearestPaletteEntry(red, green, blue);
}
