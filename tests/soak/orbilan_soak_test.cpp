// The real tour demonstrator over a hundred thousand rounds with random typing, run after run
// until a scripted Esc, every round checked afterwards from the call log: 50 cities in the city
// colour, a closed tour of 50 lines through exactly those cities, the keys read in order, and
// memory that stays flat. The tour's length and order are the tour tests' business.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph.h"
#include "memory.h"
#include "session.h"
#include "soak_support.h"

namespace {

constexpr uint8_t SPACE = 32;
constexpr uint8_t CLOSE_REQUEST = 107;
constexpr uint8_t ARROW_CODES[4] = {72, 75, 77, 80};
constexpr long CITY_ENTRY = 44;
constexpr long TOUR_ENTRY = 64;
constexpr int CITIES = 50;
constexpr int LONGEST_RUN = 100;
constexpr int MEMORY_ROUND = 1000;

TypedKeys typed;

// Keys for a run of the given rounds. Each round reads two codes, so code i is round i / 2's
// first read when i is even; Esc never falls on a second read until the last one. Pairs and
// floods straddle the reads as they come.
void typeRunKeys(int rounds) {
  const size_t last = size_t(2 * rounds - 1);
  while (typed.size() < last) {
    const size_t room = last - typed.size();
    const bool firstRead = typed.size() % 2 == 0;
    const int roll = pick(100);
    if (roll < 35 && room >= 2) {
      typed.type(0);
      typed.type(pick(3) == 0 ? CLOSE_REQUEST : anySecondCode());
    } else if (roll < 45 && room >= 2) {
      typed.type(0);
      typed.type(ARROW_CODES[pick(4)]);
    } else if (roll < 50) {
      // Space held down, or an arrow: a few rounds run one after another.
      const bool space = pick(2) == 0;
      for (int n = 1 + pick(40); n > 0 && typed.size() + (space ? 1 : 2) <= last; --n) {
        if (!space) typed.type(0);
        typed.type(space ? SPACE : ARROW_CODES[pick(4)]);
      }
    } else if (roll < 60 && firstRead) {
      typed.type(CODE_ESC);
    } else {
      typed.type(anyCharacter());
    }
  }
  typed.type(CODE_ESC);
}

struct Spot {
  long x, y;
  bool operator==(const Spot &o) const { return x == o.x && y == o.y; }
  bool operator<(const Spot &o) const { return x < o.x || (x == o.x && y < o.y); }
};

// One round as the log shows it.
struct LoggedRound {
  Spot cities[CITIES];
  int cityCount;
  Spot from[CITIES], to[CITIES];
  int lineCount;
  uint8_t reads[2];
  int readCount;
};

// Every round of the run in the log, checked as it is read: cities drawn as circles of radius 2
// in the city colour before the first read, the tour's lines in the tour colour between the two
// reads, the lines a closed chain through exactly the cities, the codes read those typed.
std::string checkRunLog(int rounds, int &roundsSeen) {
  std::ostringstream fault;
  static LoggedRound round;
  static Spot sortedCities[CITIES], sortedStarts[CITIES];
  long color = -1;
  size_t codesRead = 0;
  roundsSeen = 0;
  bool inRound = false, closed = false;
  auto finishRound = [&]() -> bool {
    if (round.cityCount != CITIES || round.lineCount != CITIES || round.readCount != 2) {
      fault << round.cityCount << " cities, " << round.lineCount << " lines, " << round.readCount
            << " reads";
      return false;
    }
    for (int i = 0; i < CITIES; ++i) {
      if (!(round.to[i] == round.from[(i + 1) % CITIES])) {
        fault << "line " << i + 1 << " ends where the next does not start";
        return false;
      }
      sortedCities[i] = round.cities[i];
      sortedStarts[i] = round.from[i];
    }
    std::sort(sortedCities, sortedCities + CITIES);
    std::sort(sortedStarts, sortedStarts + CITIES);
    if (!std::equal(sortedCities, sortedCities + CITIES, sortedStarts)) {
      fault << "the tour is not a permutation of the cities";
      return false;
    }
    return true;
  };
  for (const memory::Call &call : memory::calls()) {
    const std::vector<long> &a = call.arguments;
    if (closed) {
      fault << call.name << " after CloseGraph";
    } else if (call.name == "ClearDevice") {
      if (inRound && !finishRound()) break;
      if (inRound && round.reads[1] == CODE_ESC) fault << "the run went on after Esc";
      inRound = true;
      ++roundsSeen;
      round.cityCount = round.lineCount = round.readCount = 0;
    } else if (call.name == "SetColor") {
      color = a[0];
    } else if (call.name == "Circle") {
      if (round.readCount != 0 || round.cityCount == CITIES || color != CITY_ENTRY || a[2] != 2 ||
          a[0] < 0 || a[0] > 798 || a[1] < 0 || a[1] > 598)
        fault << "circle at (" << a[0] << ", " << a[1] << ") radius " << a[2] << " in color "
              << color << " as city " << round.cityCount + 1;
      else
        round.cities[round.cityCount++] = Spot{a[0], a[1]};
    } else if (call.name == "Line") {
      if (round.readCount != 1 || round.lineCount == CITIES || color != TOUR_ENTRY)
        fault << "line " << round.lineCount + 1 << " in color " << color << " after "
              << round.readCount << " reads";
      else {
        round.from[round.lineCount] = Spot{a[0], a[1]};
        round.to[round.lineCount++] = Spot{a[2], a[3]};
      }
    } else if (call.name == "ReadKey") {
      const uint8_t code = uint8_t(a[0]);
      if (!inRound || round.readCount == 2 || codesRead >= typed.size() ||
          typed.at(codesRead) != code)
        fault << "read " << codesRead << " took " << int(code);
      else
        round.reads[round.readCount++] = code;
      ++codesRead;
    } else if (call.name == "CloseGraph") {
      closed = true;
      if (!inRound || !finishRound()) break;
      if (round.reads[1] != CODE_ESC) fault << "the window closed without Esc";
    } else if (call.name == "InitGraph" || call.name == "Randomize" || call.name == "RGBColor" ||
               call.name == "Random" || call.name == "GetMaxX" || call.name == "GetMaxY") {
    } else {
      fault << "unexpected " << call.name;
    }
    if (!fault.str().empty()) break;
  }
  if (fault.str().empty() && (!closed || roundsSeen != rounds || codesRead != typed.size()))
    fault << roundsSeen << " rounds with " << codesRead << " keys read, expected " << rounds
          << " with " << typed.size();
  if (!fault.str().empty()) fault << " (in round " << roundsSeen << ")";
  return fault.str();
}

// The last round's picture: nothing but black, city colour and tour colour, and the tour's colour
// on every city, where its lines meet.
testing::AssertionResult lastPictureIsCitiesAndTour() {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint8_t p = memory::pixel(x, y);
      if (p != 0 && p != CITY_ENTRY && p != TOUR_ENTRY)
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p);
    }
  for (auto it = memory::calls().rbegin(); it != memory::calls().rend(); ++it) {
    if (it->name == "ClearDevice") break;
    if (it->name == "Line" &&
        memory::pixel(int(it->arguments[0]), int(it->arguments[1])) != TOUR_ENTRY)
      return testing::AssertionFailure()
             << "no tour at city (" << it->arguments[0] << ", " << it->arguments[1] << ")";
  }
  return testing::AssertionSuccess();
}

long tickSeed() {
  for (const memory::Call &call : memory::calls())
    if (call.name == "Randomize") return call.arguments[0];
  return -1;
}

TEST(OrbilanSoak, EveryRoundDrawsItsCitiesAndAClosedTourThroughThem) {
  const int rounds = soakRounds(5000, 100000);
  keyRandom.seed(soakSeed());
  // The first read of /proc/self/status sets up buffers of its own; they are not the rounds'.
  MemoryUse atCheckpoint = memoryUse();
  int played = 0, runs = 0;
  while (played < rounds) {
    const int runRounds =
        std::min(rounds - played, runs == 0 ? LONGEST_RUN : 1 + pick(LONGEST_RUN));
    memory::reset();
    typed = TypedKeys{};
    typeRunKeys(runRounds);
    ASSERT_EQ(runOrbilan(), 0);
    ASSERT_FALSE(memory::windowOpen());
    int roundsSeen = 0;
    ASSERT_EQ(checkRunLog(runRounds, roundsSeen), "")
        << "run " << runs << " after " << played << " rounds, seeded with ticks " << tickSeed()
        << " (SOAK_SEED " << soakSeed() << ")";
    ASSERT_TRUE(lastPictureIsCitiesAndTour());
    ASSERT_EQ(memory::keysLeft(), 0u);
    if (played < MEMORY_ROUND && played + runRounds >= MEMORY_ROUND) atCheckpoint = memoryUse();
    reportProgress("orbilan", played, played + runRounds, rounds);
    played += runRounds;
    ++runs;
  }
  const MemoryUse atEnd = memoryUse();
  std::printf(
      "orbilan: %d rounds in %d runs; peak resident %ld kB near round %d, %ld kB at the "
      "end\n",
      played, runs, atCheckpoint.peakKb, MEMORY_ROUND, atEnd.peakKb);
  if (rounds > MEMORY_ROUND) {
    EXPECT_LE(atEnd.peakKb, atCheckpoint.peakKb + memorySlackKb());
    EXPECT_LE(atEnd.residentKb, atCheckpoint.residentKb + memorySlackKb());
  }
}

}  // namespace
