// The pace a backend's controls set (speed, pause, step) changes only when the drawing happens:
// whole games played at any speed, or with the pace changed at random points, give the same
// calls, in the same order, and the same pictures as a game played without; the sleeps keep the
// speed's rate, from the slowest to the fastest, and make up a few frames of lag when they wake
// late; and a step lets exactly one display frame of drawing through.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "backend.h"
#include "graph.h"
#include "memory.h"
#include "session.h"

namespace {

// Two rounds: arrows in the walk, then Esc to give it up; a round after the trace; then the end.
const std::vector<uint8_t> KEYS = {0,   77, 0,  80, 0,  77,       CODE_ESC, ' ',
                                   ' ', 0,  80, 0,  75, CODE_ESC, ' ',      CODE_ESC};

struct Game {
  std::vector<memory::Call> calls;
  std::vector<std::vector<uint8_t>> pictures;  // at every key read: the end of each stage
  int exitCode = -1;
};

Game *recording = nullptr;

void keepPicture() {
  const Canvas &canvas = memory::canvas();
  recording->pictures.emplace_back(&canvas.pixels[0][0],
                                   &canvas.pixels[0][0] + sizeof canvas.pixels);
}

Game play() {
  Game game;
  recording = &game;
  memory::fixTicks(4321);  // each generation seeds from the tick count
  SeedRandom(8);  // and the first round's size from the engine's state: small cells, a long game
  memory::clearCalls();
  memory::pushKeys(KEYS.data(), KEYS.size());
  memory::setKeyWaitHook(keepPicture);
  game.exitCode = runSinuaro();
  keepPicture();
  game.calls = memory::calls();
  recording = nullptr;
  return game;
}

// The controls a person might use while the program draws, driven by a seeded generator: the
// speed set anywhere in its range, the drawing paused, then stepped through a few frames at a
// time before it is resumed.
std::mt19937 controls;
int heldWaits;  // how often the drawing waited while paused

int anySpeed() {
  return PACE_SLOWEST + int(controls() % (PACE_FASTEST - PACE_SLOWEST + 1));
}

void afterDrawing() {
  switch (controls() % 100) {
    case 0:
      paceSetSpeed(anySpeed());
      break;
    case 1:
      paceSetPaused(true);
      break;
    default:
      break;
  }
}

void whilePaused() {
  ++heldWaits;
  if (controls() % 4 == 0) paceSetSpeed(anySpeed());
  if (controls() % 3 == 0)
    paceSetPaused(false);
  else
    paceStep();
}

size_t drawingCalls() {
  size_t n = 0;
  for (const memory::Call &call : memory::calls())
    n += call.name == "Line" || call.name == "Circle" || call.name == "FillEllipse" ||
         call.name == "ClearDevice";
  return n;
}

class PaceTest : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }
  void TearDown() override { memory::reset(); }
};

TEST_F(PaceTest, SpeedsPausesAndStepsLeaveTheGameAsItWas) {
  const Game plain = play();
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(plain.pictures.size(), 12u);  // eleven keys read, and the end

  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("controls seeded with " + std::to_string(seed));
    memory::reset();
    controls.seed(seed);
    heldWaits = 0;
    memory::setPresentHook(afterDrawing);
    memory::setPaceWaitHook(whilePaused);
    const Game paced = play();
    EXPECT_EQ(paced.exitCode, plain.exitCode);
    EXPECT_GT(heldWaits, 10) << "the controls hardly paused the drawing";
    ASSERT_EQ(paced.calls.size(), plain.calls.size());
    for (size_t i = 0; i < plain.calls.size(); ++i) {
      ASSERT_EQ(paced.calls[i].name, plain.calls[i].name) << "call " << i;
      ASSERT_EQ(paced.calls[i].arguments, plain.calls[i].arguments) << "call " << i;
    }
    ASSERT_EQ(paced.pictures.size(), plain.pictures.size());
    for (size_t i = 0; i < plain.pictures.size(); ++i)
      EXPECT_TRUE(paced.pictures[i] == plain.pictures[i]) << "picture " << i;
  }
}

// A whole game at the slowest, a slow and the fastest speed, its sleeps on the test's clock.
TEST_F(PaceTest, EverySpeedDrawsTheSameGame) {
  const Game plain = play();
  for (int speed : {PACE_SLOWEST, -4, PACE_FASTEST}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    memory::reset();
    static int sleeps;
    sleeps = 0;
    memory::useTestClock([](int64_t) { ++sleeps; });
    paceSetSpeed(speed);
    const Game paced = play();
    EXPECT_GT(sleeps, 2) << "the drawing never waited for its pace";
    EXPECT_EQ(paced.exitCode, plain.exitCode);
    ASSERT_EQ(paced.calls.size(), plain.calls.size());
    for (size_t i = 0; i < plain.calls.size(); ++i) {
      ASSERT_EQ(paced.calls[i].name, plain.calls[i].name) << "call " << i;
      ASSERT_EQ(paced.calls[i].arguments, plain.calls[i].arguments) << "call " << i;
    }
    EXPECT_TRUE(paced.pictures == plain.pictures);
  }
}

// On the test's clock, which moves only when the pacing rule sleeps, every sleep lasts until the
// moment the calls drawn so far are due at the speed's rate: 20,000 calls a second times the
// speed. At the slowest speed the drawing waits before every call; at the others it sleeps at
// most about once a display frame.
TEST_F(PaceTest, SleepsKeepTheSpeedsRate) {
  struct Case {
    int speed;
    int64_t callTime;  // nanoseconds
    int calls;
  };
  for (const Case c : {Case{PACE_SLOWEST, 51200000, 40}, Case{-4, 800000, 400},
                       Case{PACE_NORMAL, 50000, 5000}, Case{PACE_FASTEST, 6250, 40000}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    memory::reset();
    static int drawn;
    static std::vector<std::pair<int, int64_t>> sleeps;  // calls drawn before it, deadline
    drawn = 0;
    sleeps.clear();
    memory::useTestClock([](int64_t moment) { sleeps.emplace_back(drawn, moment); });
    memory::setLogging(false);
    paceSetSpeed(c.speed);  // before InitGraph starts the budget's first batch
    int16_t driver = 3, mode = 6;
    InitGraph(driver, mode, "PACE");
    for (; drawn < c.calls; ++drawn) Line(0, 0, int16_t(drawn % 800), 599);
    ASSERT_FALSE(sleeps.empty());
    for (const auto &[before, moment] : sleeps)
      ASSERT_EQ(moment, before * c.callTime) << "the sleep after " << before << " calls";
    // The drawing is never further ahead of the clock than the rule's frame.
    EXPECT_GE(sleeps.back().first * c.callTime, (c.calls - 1) * c.callTime - FRAME_TIME);
    const int64_t took = int64_t(c.calls) * c.callTime;
    if (c.speed == PACE_SLOWEST)
      EXPECT_EQ(sleeps.size(), size_t(c.calls - 1));
    else
      EXPECT_LE(sleeps.size(), size_t(took / FRAME_TIME + 2));
    CloseGraph();
  }
}

// Sleeps that wake late, as on a busy machine, are made up: every later sleep still lasts until
// the moment the calls drawn so far are due, as long as the lag stays within four display frames,
// even where it is longer than the one batch of budget a wake-up leaves ahead of the clock. A
// longer lag (a machine that stood still for a fifth of a second) is forgotten but for those four
// frames, so that the drawing does not race to catch up on it: the later sleeps' deadlines lie on
// the speed's line again, moved on by the lag less the four frames (and at most one batch more).
TEST_F(PaceTest, LateWakeUpsAreMadeUpToFourFrames) {
  constexpr int64_t MADE_UP = 4 * FRAME_TIME;
  constexpr int64_t LONG_LAG = 200000000;
  struct Case {
    int speed;
    int64_t callTime;  // nanoseconds
    int calls;
    int64_t late;      // each sleep's lateness
    int64_t lateOnce;  // and one sleep's more
  };
  for (const Case c :
       {Case{-4, 800000, 400, 20000000, 0}, Case{PACE_NORMAL, 50000, 5000, 5000000, 0},
        Case{PACE_FASTEST, 6250, 40000, 1000000, 0}, Case{PACE_FASTEST, 6250, 160000, 60000000, 0},
        Case{PACE_NORMAL, 50000, 10000, 100000, LONG_LAG},
        Case{PACE_FASTEST, 6250, 80000, 100000, LONG_LAG}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.late) +
                 " ns late, once " + std::to_string(c.lateOnce) + " ns more");
    memory::reset();
    static int drawn;
    static std::vector<std::pair<int, int64_t>> sleeps;  // calls drawn before it, deadline
    static int64_t late, lateOnce;
    drawn = 0;
    sleeps.clear();
    late = c.late;
    lateOnce = c.lateOnce;
    // The fourth sleep is the one that may wake later still.
    memory::useTestClock([](int64_t moment) {
      sleeps.emplace_back(drawn, moment);
      memory::wakeLate(late + (sleeps.size() == 4 ? lateOnce : 0));
    });
    memory::setLogging(false);
    paceSetSpeed(c.speed);
    int16_t driver = 3, mode = 6;
    InitGraph(driver, mode, "PACE");
    for (; drawn < c.calls; ++drawn) Line(0, 0, int16_t(drawn % 800), 599);
    ASSERT_GT(sleeps.size(), 6u);
    // Where one sleep woke LONG_LAG later still, how far the deadlines after it may lie off.
    const int64_t most = c.lateOnce == 0 ? 0 : c.lateOnce + late - MADE_UP;
    const int64_t least = c.lateOnce == 0 ? 0 : most - 50 * c.callTime;
    for (size_t i = 0; i < sleeps.size(); ++i) {
      const auto &[before, moment] = sleeps[i];
      const int64_t moved = moment - before * c.callTime;
      const bool kept = i < 4 ? moved == 0
                              : moved >= least && moved <= most &&
                                    moved == sleeps[4].second - sleeps[4].first * c.callTime;
      EXPECT_TRUE(kept) << "the sleep after " << before << " calls is " << moved
                        << " ns off the speed's line";
      if (!kept) break;  // and so is every sleep after it
    }
    CloseGraph();
  }
}

// One display frame's drawing at 20,000 calls a second times the speed: a sixtieth of a second,
// and at least one call.
TEST_F(PaceTest, AStepIsOneFrameOfDrawingAtTheSpeed) {
  struct Case {
    int speed;
    size_t frameCalls;
  };
  for (const Case c : {Case{PACE_SLOWEST, 1}, Case{-6, 5}, Case{-2, 83}, Case{PACE_NORMAL, 333},
                       Case{1, 666}, Case{PACE_FASTEST, 2666}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    memory::reset();
    int16_t driver = 3, mode = 6;
    InitGraph(driver, mode, "PACE");
    paceSetSpeed(c.speed);
    paceSetPaused(true);
    static std::vector<size_t> waitsAt;
    waitsAt.clear();
    memory::setPaceWaitHook([] {
      waitsAt.push_back(drawingCalls());
      paceStep();
    });
    for (int i = 0; i < 10000; ++i) Line(0, 0, int16_t(i % 800), 599);
    ASSERT_GE(waitsAt.size(), 3u);
    // Each wait comes at the drawing call after the step before it ran out.
    for (size_t k = 1; k < waitsAt.size(); ++k)
      EXPECT_EQ(waitsAt[k] - waitsAt[k - 1], c.frameCalls) << "step " << k;
    CloseGraph();
  }
}

// The speed stays in its range, and reads as people write it.
TEST_F(PaceTest, SpeedsOutsideTheRangeTakeTheNearestEnd) {
  struct Case {
    int set, speed;
    const char *text;
  };
  for (const Case c : {Case{-99, PACE_SLOWEST, "1/1024\u00d7"}, Case{-4, -4, "1/16\u00d7"},
                       Case{0, PACE_NORMAL, "1\u00d7"}, Case{99, PACE_FASTEST, "8\u00d7"}}) {
    paceSetSpeed(c.set);
    EXPECT_EQ(paceSpeed(), c.speed) << "set " << c.set;
    char text[PACE_TEXT_SIZE];
    paceSpeedText(paceSpeed(), text);
    EXPECT_STREQ(text, c.text);
  }
}

// ReadKey is never paused: keys typed while paused are read at once, and only the next drawing
// call waits. A pause left in place with nothing to lift it is an error, not a hang.
TEST_F(PaceTest, PausedDrawingStillReadsKeysAndWaitsAtTheNextDrawingCall) {
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "PACE");
  static int waits;
  waits = 0;
  memory::setPaceWaitHook([] { ++waits; });
  paceSetPaused(true);
  memory::pushKeys({'a', 0, 72});
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  SetColor(4);
  EXPECT_EQ(GetMaxX(), 799);
  EXPECT_EQ(waits, 0);
  EXPECT_THROW(Line(0, 0, 10, 10), memory::PausedForGood);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(memory::pixel(5, 5), 0) << "the paused line was drawn";
  paceSetPaused(false);
  Line(0, 0, 10, 10);
  EXPECT_EQ(memory::pixel(5, 5), 4);
  CloseGraph();
}

// A step cut short by a resume leaves nothing over: the next pause holds the drawing at once.
TEST_F(PaceTest, AResumedStepIsNotCarriedIntoTheNextPause) {
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "PACE");
  static int waits;
  waits = 0;
  memory::setPaceWaitHook([] {
    ++waits;
    paceStep();
  });
  paceSetPaused(true);
  Line(0, 0, 1, 1);  // takes a step of 333 calls and uses one
  EXPECT_EQ(waits, 1);
  paceSetPaused(false);
  Line(0, 0, 1, 1);
  paceSetPaused(true);
  Line(0, 0, 1, 1);
  EXPECT_EQ(waits, 2);
  CloseGraph();
}

}  // namespace
