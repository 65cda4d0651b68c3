// The tour demonstrator's rounds on the memory backend: scripted keys, the call log for the order
// of a round, and the drawing area for what the user sees. A script that runs out stops the
// program at that key read, so the picture there can be inspected.
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graph.h"
#include "memory.h"
#include "tour.h"

namespace {

constexpr uint8_t CITY_PALETTE_ENTRY = 44;
constexpr uint8_t TOUR_PALETTE_ENTRY = 64;

struct Outcome {
  bool ended;  // false: stopped at a key read with the script used up
  int exitCode;
};

struct Spot {
  int x, y;
  bool operator==(const Spot &o) const { return x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &out, const Spot &s) {
  return out << "(" << s.x << ", " << s.y << ")";
}

Spot spotOf(Point p) {
  return Spot{int(p.x), int(p.y)};
}

std::vector<Spot> tourSpots() {
  std::vector<Spot> spots;
  for (int32_t i = 1; i <= tourCount; ++i) spots.push_back(spotOf(tour[i]));
  return spots;
}

// The calls of one round each, from its ClearDevice up to the next one.
std::vector<std::vector<memory::Call>> rounds() {
  std::vector<std::vector<memory::Call>> result;
  for (const memory::Call &c : memory::calls()) {
    if (c.name == "ClearDevice") result.emplace_back();
    if (!result.empty()) result.back().push_back(c);
  }
  return result;
}

std::vector<memory::Call> named(const std::vector<memory::Call> &calls, const std::string &name) {
  std::vector<memory::Call> result;
  for (const memory::Call &c : calls)
    if (c.name == name) result.push_back(c);
  return result;
}

// The picture the tables call for: every city's circle and, when the tour is shown, the tour's
// lines over them.
std::unique_ptr<Canvas> expectedPicture(bool tourShown) {
  auto picture = std::make_unique<Canvas>();
  canvasReset(*picture);
  picture->color = CITY_PALETTE_ENTRY;
  for (const Spot &s : tourSpots()) canvasCircle(*picture, s.x, s.y, CITY_RADIUS);
  if (tourShown) {
    picture->color = TOUR_PALETTE_ENTRY;
    const std::vector<Spot> spots = tourSpots();
    for (size_t i = 0; i < spots.size(); ++i) {
      const Spot a = spots[i], b = spots[(i + 1) % spots.size()];
      canvasLine(*picture, a.x, a.y, b.x, b.y);
    }
  }
  return picture;
}

int differingPixels(const Canvas &expected) {
  int count = 0;
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x) count += expected.pixels[y][x] != memory::pixel(x, y);
  return count;
}

bool inArea(int x, int y) {
  return x >= 0 && x < CANVAS_WIDTH && y >= 0 && y < CANVAS_HEIGHT;
}

// Where the segment a-b crosses line u of its main direction (columns when it is flat, rows when
// steep), in the other coordinate.
double crossing(Spot a, Spot b, int u) {
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  const double ua = steep ? a.y : a.x, va = steep ? a.x : a.y;
  const double ub = steep ? b.y : b.x, vb = steep ? b.x : b.y;
  return ua == ub ? va : va + (vb - va) * (u - ua) / (ub - ua);
}

// Whether (x, y) is within half a pixel, across the main direction, of the segment a-b: where a
// line drawn pixel by pixel may light it.
bool nearSegment(int x, int y, Spot a, Spot b) {
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  const int u = steep ? y : x, v = steep ? x : y;
  const int ua = steep ? a.y : a.x, ub = steep ? b.y : b.x;
  if (u < std::min(ua, ub) || u > std::max(ua, ub)) return false;
  return std::abs(v - crossing(a, b, u)) <= 0.5;
}

class OrbilanSession : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }

  static Outcome run(const std::vector<uint8_t> &keys) {
    memory::pushKeys(keys.data(), keys.size());
    try {
      return Outcome{true, runOrbilan()};
    } catch (const memory::KeyScriptExhausted &) {
      return Outcome{false, -1};
    }
  }
};

TEST_F(OrbilanSession, SeedsOnceThenOpensTheWindow) {
  const Outcome outcome = run({'a', 'b', 'c', 'd'});
  ASSERT_FALSE(outcome.ended);
  const std::vector<memory::Call> &calls = memory::calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "Randomize");
  EXPECT_EQ(calls[1].name, "InitGraph");
  EXPECT_EQ(calls[1].arguments, (std::vector<long>{3, 6}));
  EXPECT_EQ(calls[1].text, "ORBILAN");
  EXPECT_EQ(named(calls, "Randomize").size(), 1u);
  EXPECT_EQ(named(calls, "SeedRandom").size(), 0u);
  EXPECT_EQ(named(calls, "InitGraph").size(), 1u);
  // The colours are the platform's lookups, made once its window is open.
  const auto lookup = std::find_if(calls.begin(), calls.end(),
                                   [](const memory::Call &c) { return c.name == "RGBColor"; });
  ASSERT_NE(lookup, calls.end());
  EXPECT_GT(lookup - calls.begin(), 1);
  EXPECT_EQ(CITY_COLOR, CITY_PALETTE_ENTRY);
  EXPECT_EQ(TOUR_COLOR, TOUR_PALETTE_ENTRY);
}

// One round up to its second key read: 50 cities drawn in colour 44 as they are drawn from the
// seeded source, x before y; a key; then 50 lines in colour 64 along the tour and back to its
// start.
TEST_F(OrbilanSession, RoundDrawsCitiesThenWaitsThenDrawsTheTour) {
  ASSERT_FALSE(run({'q'}).ended);
  const auto all = rounds();
  ASSERT_EQ(all.size(), 1u);
  const std::vector<memory::Call> &round = all[0];

  // Replay the source from the logged seed: these are the cities the round must hold.
  SeedRandom(uint32_t(named(memory::calls(), "Randomize")[0].arguments[0]));
  std::vector<Spot> drawn;
  for (int i = 0; i < CITY_COUNT; ++i) {
    const int x = int(Random(799));
    drawn.push_back(Spot{x, int(Random(599))});
  }

  ASSERT_GE(round.size(), 2u + 5u * CITY_COUNT);
  EXPECT_EQ(round[1].name, "SetColor");
  EXPECT_EQ(round[1].arguments, (std::vector<long>{CITY_PALETTE_ENTRY}));
  for (int i = 0; i < CITY_COUNT; ++i) {
    const memory::Call *city = &round[2 + 5 * size_t(i)];
    SCOPED_TRACE("city " + std::to_string(i + 1));
    EXPECT_EQ(city[0].name, "GetMaxX");
    EXPECT_EQ(city[1].name, "Random");
    EXPECT_EQ(city[1].arguments, (std::vector<long>{799}));
    EXPECT_EQ(city[2].name, "GetMaxY");
    EXPECT_EQ(city[3].name, "Random");
    EXPECT_EQ(city[3].arguments, (std::vector<long>{599}));
    EXPECT_EQ(city[4].name, "Circle");
    EXPECT_EQ(city[4].arguments, (std::vector<long>{drawn[size_t(i)].x, drawn[size_t(i)].y, 2}));
  }
  EXPECT_EQ(named(round, "Random").size(), 2u * CITY_COUNT);
  EXPECT_EQ(named(round, "Circle").size(), size_t(CITY_COUNT));

  // The tables hold the round's cities: pending in the order drawn, the tour through all of them.
  ASSERT_EQ(pendingCount, CITY_COUNT - INITIAL_TOUR_SIZE);
  for (int32_t i = 1; i <= pendingCount; ++i)
    EXPECT_EQ(spotOf(pending[i]), drawn[size_t(INITIAL_TOUR_SIZE + i - 1)]);
  ASSERT_EQ(tourCount, CITY_COUNT);
  EXPECT_EQ(spotOf(tour[1]), drawn[0]);
  auto order = [](Spot a, Spot b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  std::vector<Spot> inTour = tourSpots(), sortedDrawn = drawn;
  std::sort(inTour.begin(), inTour.end(), order);
  std::sort(sortedDrawn.begin(), sortedDrawn.end(), order);
  EXPECT_EQ(inTour, sortedDrawn);

  const size_t afterCities = 2 + 5 * size_t(CITY_COUNT);
  ASSERT_EQ(round.size(), afterCities + 2 + size_t(CITY_COUNT));
  EXPECT_EQ(round[afterCities].name, "ReadKey");
  EXPECT_EQ(round[afterCities + 1].name, "SetColor");
  EXPECT_EQ(round[afterCities + 1].arguments, (std::vector<long>{TOUR_PALETTE_ENTRY}));
  const std::vector<Spot> spots = tourSpots();
  for (int i = 0; i < CITY_COUNT; ++i) {
    const Spot a = spots[size_t(i)], b = spots[size_t(i + 1) % spots.size()];
    const memory::Call &line = round[afterCities + 2 + size_t(i)];
    EXPECT_EQ(line.name, "Line");
    EXPECT_EQ(line.arguments, (std::vector<long>{a.x, a.y, b.x, b.y})) << "line " << i + 1;
  }
}

// Seen without the rasteriser: every city shows the ends of its circle's two diameters and a black
// centre; nothing else is lit.
TEST_F(OrbilanSession, CitiesShownAreCirclesAtTheCities) {
  ASSERT_FALSE(run({}).ended);
  const std::vector<Spot> cities = tourSpots();
  ASSERT_EQ(cities.size(), size_t(CITY_COUNT));
  for (const Spot &c : cities) {
    EXPECT_LT(c.x, 799);
    EXPECT_LT(c.y, 599);
    const Spot ends[] = {{c.x - 2, c.y}, {c.x + 2, c.y}, {c.x, c.y - 2}, {c.x, c.y + 2}};
    for (const Spot &e : ends) {
      if (inArea(e.x, e.y)) {
        EXPECT_EQ(memory::pixel(e.x, e.y), CITY_PALETTE_ENTRY) << c;
      }
    }
    const bool centreCovered = std::any_of(cities.begin(), cities.end(), [&](const Spot &o) {
      return !(o == c) && std::abs(o.x - c.x) <= 2 && std::abs(o.y - c.y) <= 2;
    });
    if (!centreCovered) {
      EXPECT_EQ(memory::pixel(c.x, c.y), 0) << c;
    }
  }
  int strays = 0;
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const uint8_t p = memory::pixel(x, y);
      if (p == 0) continue;
      const bool nearCity = std::any_of(cities.begin(), cities.end(), [&](const Spot &c) {
        return std::abs(x - c.x) <= 2 && std::abs(y - c.y) <= 2;
      });
      strays += p != CITY_PALETTE_ENTRY || !nearCity;
    }
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(differingPixels(*expectedPicture(false)), 0);
}

// Seen without the rasteriser: every tour line is lit in colour 64 all along, each city centre is
// a line end, and every pixel in colour 64 lies on some tour line.
TEST_F(OrbilanSession, TourShownIsLinesBetweenTheCities) {
  ASSERT_FALSE(run({' '}).ended);
  const std::vector<Spot> spots = tourSpots();
  ASSERT_EQ(spots.size(), size_t(CITY_COUNT));
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot a = spots[i], b = spots[(i + 1) % spots.size()];
    EXPECT_EQ(memory::pixel(a.x, a.y), TOUR_PALETTE_ENTRY);
    const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    const int from = steep ? std::min(a.y, b.y) : std::min(a.x, b.x);
    const int to = steep ? std::max(a.y, b.y) : std::max(a.x, b.x);
    int gaps = 0;
    for (int u = from; u <= to; ++u) {
      const double v = crossing(a, b, u);
      bool lit = false;
      for (int w = int(std::floor(v - 0.5)); w <= int(std::ceil(v + 0.5)) && !lit; ++w) {
        const int x = steep ? w : u, y = steep ? u : w;
        lit = inArea(x, y) && memory::pixel(x, y) == TOUR_PALETTE_ENTRY && nearSegment(x, y, a, b);
      }
      gaps += !lit;
    }
    EXPECT_EQ(gaps, 0) << "line " << i + 1 << " from " << a << " to " << b;
  }
  int strays = 0;
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const uint8_t p = memory::pixel(x, y);
      if (p == TOUR_PALETTE_ENTRY) {
        bool onLine = false;
        for (size_t i = 0; i < spots.size() && !onLine; ++i)
          onLine = nearSegment(x, y, spots[i], spots[(i + 1) % spots.size()]);
        strays += !onLine;
      } else {
        strays += p != 0 && p != CITY_PALETTE_ENTRY;
      }
    }
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(differingPixels(*expectedPicture(true)), 0);
}

struct KeyCase {
  const char *name;
  std::vector<uint8_t> keys;
  size_t rounds;
  bool lastTourShown;  // whether the last round got as far as drawing its tour
  bool ended;
};

void PrintTo(const KeyCase &c, std::ostream *out) {
  *out << c.name;
}

class KeyReads : public OrbilanSession, public testing::WithParamInterface<KeyCase> {};

// Whatever the keys, the screen then holds the last round alone, exactly as its tables say.
TEST_P(KeyReads, DecideRoundsAndTheEnd) {
  const KeyCase &c = GetParam();
  const Outcome outcome = run(c.keys);
  EXPECT_EQ(outcome.ended, c.ended);
  EXPECT_EQ(memory::keysLeft(), 0u);
  const auto all = rounds();
  ASSERT_EQ(all.size(), c.rounds);
  for (size_t r = 0; r < all.size(); ++r) {
    const bool last = r + 1 == all.size();
    const size_t lines = named(all[r], "Line").size();
    EXPECT_EQ(lines, !last || c.lastTourShown ? size_t(CITY_COUNT) : 0u) << "round " << r + 1;
    EXPECT_EQ(named(all[r], "Circle").size(), size_t(CITY_COUNT)) << "round " << r + 1;
    EXPECT_EQ(named(all[r], "Random").size(), 2u * CITY_COUNT) << "round " << r + 1;
  }
  EXPECT_EQ(named(memory::calls(), "CloseGraph").size(), c.ended ? 1u : 0u);
  EXPECT_EQ(memory::windowOpen(), !c.ended);
  if (c.ended) {
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(memory::calls().back().name, "CloseGraph");
  }
  EXPECT_EQ(differingPixels(*expectedPicture(c.lastTourShown)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyReads,
    testing::Values(KeyCase{"EscTwiceEnds", {27, 27}, 1, true, true},
                    KeyCase{"FirstEscOnlyShowsTheTour", {27}, 1, true, false},
                    KeyCase{"OtherKeyStartsNextRound", {'a', 'b'}, 2, false, false},
                    KeyCase{"ArrowWhileCitiesShownGoesToNewCities", {0, 72}, 2, false, false},
                    KeyCase{"ArrowWhileTourShownDrawsNextTourAtOnce", {'a', 0, 72}, 2, true, false},
                    KeyCase{"CloseBoxWhileCitiesShown", {0, 107}, 2, false, false},
                    KeyCase{"CloseBoxWhileTourShown", {'a', 0, 107}, 2, true, false},
                    KeyCase{"CloseBoxNeverEnds", {0, 107, 0, 107, 0, 107, 0, 107}, 5, false, false},
                    KeyCase{"EscAfterCloseBoxEnds", {'a', 0, 107, 27}, 2, true, true},
                    KeyCase{"ManyRoundsThenEsc",
                            {'a', 'b', 0, 72, 'c', 0, 80, 1, 2, 0, 107, 'd', 27, 27},
                            7,
                            true,
                            true}),
    [](const testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

}  // namespace
