// The walk model and the log reader. The model reads only grid flags and the round values; the
// reader turns FillEllipse calls back into cells through the marker geometry, so neither shares a
// line with the walk it checks.
#include "walk_check.h"

#include <cmath>
#include <sstream>

#include "graph.h"
#include "grid.h"

namespace {

// A shown marker is drawn with this colour as both outline and fill; a disc drawn in 0 counts as
// the marker's removal.
constexpr long MARKER_COLOR = 15;

// Any value other than east, west or north is treated as south.
uint8_t reverseOf(uint8_t direction) {
  switch (direction) {
    case DIR_EAST:
      return DIR_WEST;
    case DIR_WEST:
      return DIR_EAST;
    case DIR_NORTH:
      return DIR_SOUTH;
    default:
      return DIR_NORTH;
  }
}

// Maps the arrow second codes to directions. Every other code gives 0, which moves nothing.
uint8_t directionOfCode(uint8_t code) {
  switch (code) {
    case 72:
      return DIR_NORTH;
    case 75:
      return DIR_WEST;
    case 77:
      return DIR_EAST;
    case 80:
      return DIR_SOUTH;
    default:
      return 0;
  }
}

// Only cells 1..columns by 1..rows count as inside; the border cells at 0 and at columns + 1 or
// rows + 1 do not.
bool inside(WalkCell cell) {
  return cell.column >= 1 && cell.column <= columns && cell.row >= 1 && cell.row <= rows;
}

// True only when to is a neighbour of from and the passage between them is open. A cell is never
// one step from itself.
bool oneStepApart(WalkCell from, WalkCell to) {
  for (uint8_t d : {DIR_EAST, DIR_NORTH, DIR_WEST, DIR_SOUTH})
    if (cellToward(from, d) == to) return passageOpen(from, d);
  return false;
}

std::ostream &operator<<(std::ostream &out, WalkCell cell) {
  return out << "(" << cell.column << ", " << cell.row << ")";
}

// One show or removal of the marker, with the key codes read between it and the next event.
struct MarkerEvent {
  WalkCell cell;
  bool shown;
  int reads;
  uint8_t firstCode;
};

}  // namespace

// Does not check bounds. Going north from row 0 wraps through uint16_t to 65535, which inside()
// then rejects.
WalkCell cellToward(WalkCell from, uint8_t direction) {
  switch (direction) {
    case DIR_EAST:
      return {uint16_t(from.column + 1), from.row};
    case DIR_NORTH:
      return {from.column, uint16_t(from.row - 1)};
    case DIR_WEST:
      return {uint16_t(from.column - 1), from.row};
    default:
      return {from.column, uint16_t(from.row + 1)};
  }
}

// Both cells must carry the bit toward each other; a bit on one side only does not open the
// passage.
bool passageOpen(WalkCell from, uint8_t direction) {
  const WalkCell to = cellToward(from, direction);
  return inside(from) && inside(to) && (grid[from.column][from.row].flags & direction) != 0 &&
         (grid[to.column][to.row].flags & reverseOf(direction)) != 0;
}

// A walk that starts on its target is over at once: it reads no code and shows no marker.
void walkModelStart(WalkModel &model, WalkCell start, WalkCell target) {
  model.at = start;
  model.target = target;
  model.arrived = start == target;
  model.ended = model.arrived;
  model.holdsZero = false;
  model.codesTaken = 0;
  model.shown.clear();
  if (!model.ended) model.shown.push_back(start);
}

bool walkModelFeed(WalkModel &model, uint8_t code) {
  if (model.ended) return false;
  ++model.codesTaken;
  // The 0 of a pair is counted as taken but shows nothing new. A second 0 straight after it is
  // taken as the pair's second code.
  if (code == 0 && !model.holdsZero) {
    model.holdsZero = true;
    return true;
  }
  model.holdsZero = false;
  if (code == CODE_ESC) {
    model.ended = true;
    return true;
  }
  // An unknown code or a closed passage leaves the cell unchanged. The marker is still shown again
  // there, as a new entry in shown.
  const uint8_t direction = directionOfCode(code);
  if (direction != 0 && passageOpen(model.at, direction))
    model.at = cellToward(model.at, direction);
  // Entering the target ends the walk without another show.
  if (model.at == model.target) {
    model.ended = model.arrived = true;
    return true;
  }
  model.shown.push_back(model.at);
  return true;
}

// Reads the log once, making one MarkerEvent per FillEllipse and charging each ReadKey to the
// latest event. The events are then checked against model.shown. The events vector is static, so
// its storage is reused from call to call.
std::string checkWalkLog(const std::vector<memory::Call> &log, const WalkModel &model,
                         const uint8_t *stream) {
  std::ostringstream fault;
  static std::vector<MarkerEvent> events;
  events.clear();
  // The radius a marker must have. For example, cellSize 20 gives lround(2.857) = 3.
  const long s = cellSize, half = halfCell, radius = std::lround(double(cellSize) / 7.0);
  long outline = -1, fill = -1;
  size_t codesRead = 0;
  for (const memory::Call &call : log) {
    if (call.name == "SetColor") {
      outline = call.arguments[0];
    } else if (call.name == "SetFillStyle") {
      // Only a solid fill (pattern 1) records a fill colour; any other pattern leaves -1, which
      // fails the colour check below.
      fill = call.arguments[0] == 1 ? call.arguments[1] : -1;
    } else if (call.name == "ReadKey") {
      const uint8_t code = uint8_t(call.arguments[0]);
      if (events.empty() || !events.back().shown) {
        fault << "key read " << codesRead << " (" << int(code) << ") with no marker on screen";
        return fault.str();
      }
      // The nth read must match the nth code of stream and stay within the codes the model took.
      if (codesRead >= model.codesTaken || stream[codesRead] != code) {
        fault << "key read " << codesRead << " took " << int(code) << "; the walk should take "
              << model.codesTaken << " codes";
        return fault.str();
      }
      MarkerEvent &e = events.back();
      if (e.reads++ == 0) e.firstCode = code;
      ++codesRead;
    } else if (call.name == "FillEllipse") {
      // The disc's arguments are the cell centre minus halfCell. With s = 20, half = 10 and column
      // 3, the argument is 50; adding half gives 60, and 60 / 20 = 3.
      const long x = call.arguments[0] + half, y = call.arguments[1] + half;
      if (x % s != 0 || y % s != 0 || call.arguments[2] != radius || call.arguments[3] != radius) {
        fault << "a disc at (" << call.arguments[0] << ", " << call.arguments[1] << ") radius "
              << call.arguments[2] << " is no cell's marker";
        return fault.str();
      }
      if (outline != fill || (fill != MARKER_COLOR && fill != 0)) {
        fault << "a disc in outline " << outline << " and fill " << fill;
        return fault.str();
      }
      events.push_back(MarkerEvent{{uint16_t(x / s), uint16_t(y / s)}, fill != 0, 0, 0});
    } else {
      fault << "the walk called " << call.name;
      return fault.str();
    }
  }
  if (codesRead != model.codesTaken) {
    fault << "the walk read " << codesRead << " codes, it should read " << model.codesTaken;
    return fault.str();
  }
  size_t shows = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const MarkerEvent &e = events[i];
    // Events must alternate show, removal, show: even indices are shows and odd indices are
    // removals, so events[i - 1] below always exists.
    if (e.shown != (i % 2 == 0)) {
      fault << "disc " << i << " at " << e.cell << ": shows and removals do not alternate";
      return fault.str();
    }
    if (e.shown) {
      // A shown marker waits for one code, or for two when the first code is 0.
      if (e.reads == 0 || e.reads > 2 || (e.reads == 2) != (e.firstCode == 0)) {
        fault << "marker at " << e.cell << " waited for " << e.reads << " codes";
        return fault.str();
      }
      if (shows >= model.shown.size() || model.shown[shows] != e.cell) {
        fault << "marker shown at " << e.cell << " as its " << shows << "th place";
        if (shows < model.shown.size()) fault << ", expected " << model.shown[shows];
        return fault.str();
      }
      // The marker may stay put after a blocked or unknown key; any other move must cross an open
      // passage.
      if (i > 0 && e.cell != events[i - 1].cell && !oneStepApart(events[i - 1].cell, e.cell)) {
        fault << "the marker went from " << events[i - 1].cell << " to " << e.cell
              << " through a wall";
        return fault.str();
      }
      ++shows;
    } else if (e.cell != events[i - 1].cell) {
      fault << "marker shown at " << events[i - 1].cell << " but removed at " << e.cell;
      return fault.str();
    }
  }
  if (shows != model.shown.size()) {
    fault << "marker shown " << shows << " times, expected " << model.shown.size();
    return fault.str();
  }
  // A trailing show means an odd number of events, so the marker was left on screen.
  if (!events.empty() && events.back().shown) {
    fault << "the walk ended with its marker on screen at " << events.back().cell;
    return fault.str();
  }
  // The last step into the exit draws no marker, so the cell of the last removal must border the
  // target through an open passage.
  if (model.arrived && !events.empty() && !oneStepApart(events.back().cell, model.target)) {
    fault << "the walk entered the exit from " << events.back().cell << " through a wall";
    return fault.str();
  }
  return std::string();
}
