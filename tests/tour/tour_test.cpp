// The tour builder on hand-made rounds whose costs are known, and on many random rounds checked
// against a plain list-insertion version of the same rule. No platform is involved.
#include "tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

// Beside Point itself, so that the comparisons of whole tours find them.
static bool operator==(Point a, Point b) {
  return a.x == b.x && a.y == b.y;
}

static std::ostream &operator<<(std::ostream &out, Point p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

namespace {

void loadRound(const std::vector<Point> &start, const std::vector<Point> &cities) {
  tourCount = 0;
  for (Point p : start) tour[++tourCount] = p;
  pendingCount = 0;
  for (Point p : cities) pending[++pendingCount] = p;
}

std::vector<Point> currentTour() {
  return std::vector<Point>(tour + 1, tour + 1 + tourCount);
}

double detour(Point p, Point a, Point b) {
  return (pointDistance(p, a) + pointDistance(p, b)) - pointDistance(a, b);
}

__extension__ typedef unsigned __int128 Wide;

// The distance of (0, 0) to a point at squared distance s, rounded as the builder must round it,
// worked out in integers alone: the root to 64 significant bits, nearest; then to 53, nearest,
// ties to even.
double doublyRoundedRoot(uint64_t s) {
  if (s == 0) return 0.0;
  int t = 1;  // the root lies in [2^(t-1), 2^t)
  while (s >= (uint64_t(1) << (2 * t))) ++t;
  const int fraction = 64 - t;
  const Wide n = Wide(s) << (2 * fraction);  // below 2^128
  Wide q = Wide(std::sqrt(double(n)));
  while (q * q > n) --q;
  while ((q + 1) >> 64 == 0 && (q + 1) * (q + 1) <= n) ++q;
  // (q + 1/2)^2 = q^2 + q + 1/4 is never a whole number, so there is no tie here.
  const Wide extended = n - q * q > q ? q + 1 : q;
  Wide mantissa = extended >> 11;
  const Wide dropped = extended & 0x7FF;
  if (dropped > 0x400 || (dropped == 0x400 && (mantissa & 1) != 0)) ++mantissa;
  return std::ldexp(double(mantissa), 11 - fraction);
}

TEST(PointDistance, GivenValues) {
  EXPECT_EQ(pointDistance({0, 0}, {72, 75}), 103.96634070698073);
  EXPECT_NE(pointDistance({0, 0}, {72, 75}), std::sqrt(10809.0));  // the plain double root
  EXPECT_EQ(pointDistance({0, 0}, {3, 4}), 5.0);
  EXPECT_EQ(pointDistance({798, 598}, {0, 0}), pointDistance({0, 0}, {798, 598}));
  EXPECT_EQ(pointDistance({5, 5}, {5, 5}), 0.0);
}

// Every offset two cities can have, against the integer-only rounding, in both directions. Among
// them are sums whose twice-rounded root lies above the plain double root and sums where it lies
// below.
TEST(PointDistance, EveryOffsetMatchesIntegerRoundingAndIsSymmetric) {
  int abovePlainRoot = 0, belowPlainRoot = 0;
  for (int dx = 0; dx <= 798; ++dx) {
    for (int dy = 0; dy <= 598; ++dy) {
      const Point a{798.0 - dx, 0.0}, b{798.0, double(dy)};
      const uint64_t s = uint64_t(dx * dx + dy * dy);
      const double expected = doublyRoundedRoot(s);
      const double forward = pointDistance(a, b);
      ASSERT_EQ(forward, expected) << "dx " << dx << " dy " << dy;
      ASSERT_EQ(pointDistance(b, a), forward) << "dx " << dx << " dy " << dy;
      if (expected > std::sqrt(double(s))) ++abovePlainRoot;
      if (expected < std::sqrt(double(s))) ++belowPlainRoot;
    }
  }
  EXPECT_GT(abovePlainRoot, 0);
  EXPECT_GT(belowPlainRoot, 0);
}

TEST(Detour, CostsAsComputed) {
  const double diagonal = 41.42135623730951;
  EXPECT_EQ(detour({50, 50}, {0, 0}, {100, 0}), diagonal);
  EXPECT_EQ(detour({50, 50}, {100, 0}, {0, 100}), 0.0);
  EXPECT_EQ(detour({50, 50}, {0, 100}, {0, 0}), diagonal);
  EXPECT_EQ(detour({3, 3}, {0, 0}, {4, 4}), -0x1p-50);
  EXPECT_EQ(detour({2, 2}, {0, 0}, {3, 3}), 0x1p-50);
}

struct InsertionCase {
  const char *name;
  std::vector<Point> start;
  std::vector<Point> cities;
  std::vector<Point> expected;
};

// Test names are enough to tell the cases apart in the output.
void PrintTo(const InsertionCase &c, std::ostream *out) {
  *out << c.name;
}

class Insertion : public testing::TestWithParam<InsertionCase> {};

TEST_P(Insertion, BuildsTheExpectedTour) {
  const InsertionCase &c = GetParam();
  loadRound(c.start, c.cities);
  buildTour();
  EXPECT_EQ(currentTour(), c.expected);
  EXPECT_EQ(pendingCount, int32_t(c.cities.size()));
}

INSTANTIATE_TEST_SUITE_P(
    KnownCosts, Insertion,
    testing::Values(
        InsertionCase{"OntoTheEdgeItLiesOn",
                      {{0, 0}, {100, 0}, {0, 100}},
                      {{50, 50}},
                      {{0, 0}, {100, 0}, {50, 50}, {0, 100}}},
        InsertionCase{"IntoTheClosingEdge",
                      {{0, 0}, {10, 0}, {10, 10}},
                      {{0, 10}},
                      {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        InsertionCase{"TwinOfAMiddleCityGoesBeforeIt",
                      {{0, 0}, {10, 0}, {10, 10}},
                      {{10, 0}},
                      {{0, 0}, {10, 0}, {10, 0}, {10, 10}}},
        InsertionCase{"TwinOfTheFirstCityGoesAfterIt",
                      {{0, 0}, {10, 0}, {10, 10}},
                      {{0, 0}},
                      {{0, 0}, {0, 0}, {10, 0}, {10, 10}}},
        // Edge 1 costs exactly 0, edge 3 -2^-50: the rounding makes the later edge cheaper.
        InsertionCase{"SlightlyNegativeCostBeatsAnEarlierZero",
                      {{3, 0}, {3, 6}, {0, 0}, {4, 4}},
                      {{3, 3}},
                      {{3, 0}, {3, 6}, {0, 0}, {3, 3}, {4, 4}}},
        // Edge 1 costs +2^-50, edge 3 exactly 0.
        InsertionCase{"SlightlyPositiveCostLosesToALaterZero",
                      {{0, 0}, {3, 3}, {2, 0}, {2, 4}},
                      {{2, 2}},
                      {{0, 0}, {3, 3}, {2, 0}, {2, 2}, {2, 4}}},
        InsertionCase{"CoincidingStart",
                      {{5, 5}, {5, 5}, {5, 5}},
                      {{1, 1}},
                      {{5, 5}, {1, 1}, {5, 5}, {5, 5}}},
        // (6, 0) ties on edges 2 and 3 and takes edge 2; (1, 0) then costs 0 on edge 1.
        InsertionCase{"StartOnOneLine",
                      {{0, 0}, {2, 0}, {4, 0}},
                      {{6, 0}, {1, 0}},
                      {{0, 0}, {1, 0}, {2, 0}, {6, 0}, {4, 0}}},
        InsertionCase{"SeveralCitiesInDrawnOrder",
                      {{20, 20}, {120, 20}, {120, 120}},
                      {{20, 120}, {70, 10}, {70, 130}},
                      {{20, 20}, {70, 10}, {120, 20}, {120, 120}, {70, 130}, {20, 120}}}),
    [](const testing::TestParamInfo<InsertionCase> &param) {
      return std::string(param.param.name);
    });

// The same rule on a growing list: scan every edge, keep the first cheapest, insert after it.
std::vector<Point> listInsertion(std::vector<Point> route, const std::vector<Point> &cities) {
  for (Point p : cities) {
    size_t best = 0;
    double bestCost = 0;
    for (size_t j = 0; j < route.size(); ++j) {
      const double cost = detour(p, route[j], route[(j + 1) % route.size()]);
      if (j == 0 || cost < bestCost) best = j, bestCost = cost;
    }
    route.insert(route.begin() + long(best) + 1, p);
  }
  return route;
}

// Full rounds of 50 cities: over the whole drawing area, and crowded into a 10 x 10 patch where
// twins, lines and ties are common.
TEST(RandomRounds, MatchListInsertionAndKeepEveryCity) {
  std::mt19937 generator(20240611);
  for (int round = 0; round < 4000; ++round) {
    const bool crowded = round % 2 == 1;
    std::uniform_int_distribution<int> xs(0, crowded ? 9 : 798), ys(0, crowded ? 9 : 598);
    std::vector<Point> cities;
    for (int i = 0; i < CITY_COUNT; ++i)
      cities.push_back({double(xs(generator)), double(ys(generator))});
    const std::vector<Point> start(cities.begin(), cities.begin() + INITIAL_TOUR_SIZE);
    const std::vector<Point> rest(cities.begin() + INITIAL_TOUR_SIZE, cities.end());
    loadRound(start, rest);
    buildTour();

    ASSERT_EQ(tourCount, CITY_COUNT);
    ASSERT_EQ(pendingCount, CITY_COUNT - INITIAL_TOUR_SIZE);
    ASSERT_EQ(std::vector<Point>(pending + 1, pending + 1 + pendingCount), rest);
    const std::vector<Point> built = currentTour();
    ASSERT_EQ(built, listInsertion(start, rest)) << "round " << round;
    auto byPosition = [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::vector<Point> sortedBuilt = built, sortedCities = cities;
    std::sort(sortedBuilt.begin(), sortedBuilt.end(), byPosition);
    std::sort(sortedCities.begin(), sortedCities.end(), byPosition);
    ASSERT_EQ(sortedBuilt, sortedCities) << "round " << round;
  }
}

}  // namespace
