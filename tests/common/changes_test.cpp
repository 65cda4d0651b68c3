// The drawing area's change tracking, checked on the shared rasteriser directly: whatever a
// drawing call changes lies in the tiles and the rectangles handed over next, a small drawing
// hands over only a few tiles, and the rectangles stay few however scattered the changes are.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "canvas.h"

namespace {

constexpr int W = CANVAS_WIDTH, H = CANVAS_HEIGHT;

Canvas area;
uint8_t before[H][W];
CanvasChanges changes;

bool within(const DirtyRect &r, int x, int y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

class Changes : public ::testing::Test {
 protected:
  void SetUp() override {
    canvasReset(area);
    canvasTakeChanges(area, changes);
    std::memcpy(before, area.pixels, sizeof before);
  }

  // Takes the changes and checks them against the pixels that differ from the last take: each
  // lies in a tile of a run and in a rectangle; the runs are disjoint and name only changed
  // tiles' rows; the rectangles are at most MAX_PRESENT_RECTS and lie inside the area. Returns
  // the number of tiles handed over.
  int takeAndCheck() {
    canvasTakeChanges(area, changes);
    EXPECT_LE(changes.rectCount, MAX_PRESENT_RECTS);
    static uint8_t inRun[TILE_ROWS][TILE_COLUMNS];
    std::memset(inRun, 0, sizeof inRun);
    int tiles = 0;
    for (int i = 0; i < changes.runCount; ++i) {
      const TileRun &run = changes.runs[i];
      EXPECT_LE(run.first, run.last);
      for (int column = run.first; column <= run.last; ++column) {
        EXPECT_EQ(inRun[run.row][column], 0) << "tile " << column << "," << run.row << " twice";
        inRun[run.row][column] = 1;
        ++tiles;
      }
    }
    for (int k = 0; k < changes.rectCount; ++k) {
      const DirtyRect &r = changes.rects[k];
      EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 < W && r.y2 < H && r.x1 <= r.x2 && r.y1 <= r.y2);
    }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (area.pixels[y][x] == before[y][x]) continue;
        EXPECT_EQ(inRun[y / TILE_HEIGHT][x / TILE_WIDTH], 1) << "pixel " << x << "," << y;
        bool shown = false;
        for (int k = 0; k < changes.rectCount && !shown; ++k)
          shown = within(changes.rects[k], x, y);
        EXPECT_TRUE(shown) << "pixel " << x << "," << y << " in no rectangle";
        if (::testing::Test::HasFailure()) return tiles;
      }
    std::memcpy(before, area.pixels, sizeof before);
    return tiles;
  }
};

TEST_F(Changes, EveryChangedPixelIsHandedOverAndSmallDrawingsHandOverFewTiles) {
  area.color = 4;
  canvasLine(area, 100, 100, 104, 100);  // a maze wall, along
  EXPECT_LE(takeAndCheck(), 2);
  canvasLine(area, 107, 201, 107, 204);  // and across a tile edge
  EXPECT_LE(takeAndCheck(), 2);
  area.color = area.fillColor = 15;
  canvasFillEllipse(area, 402, 302, 1, 1);  // a marker of cell size 5
  EXPECT_LE(takeAndCheck(), 4);
  canvasFillEllipse(area, 400, 300, 14, 14);  // the largest marker: 29 pixels across
  EXPECT_LE(takeAndCheck(), (29 / TILE_WIDTH + 1) * (29 / TILE_HEIGHT + 1));
  // Long lines and large circles hand over the tiles they cross, not their whole rectangle.
  canvasLine(area, 0, 0, 799, 599);
  EXPECT_LE(takeAndCheck(), 2 * (TILE_COLUMNS + TILE_ROWS));
  canvasLine(area, 799, 3, -50, 590);
  EXPECT_LE(takeAndCheck(), 2 * (TILE_COLUMNS + TILE_ROWS));
  canvasCircle(area, 400, 300, 250);
  EXPECT_LE(takeAndCheck(), 400);
  // Clipped and wholly outside.
  canvasCircle(area, -10, 300, 40);
  canvasFillEllipse(area, 805, 605, 20, 30);
  canvasLine(area, -100, -100, -5, 900);
  takeAndCheck();
  // Drawing over pixels with their own colour still counts, and nothing is lost between takes.
  canvasLine(area, 100, 100, 104, 100);
  takeAndCheck();
  canvasTakeChanges(area, changes);
  EXPECT_EQ(changes.runCount, 0);
  EXPECT_EQ(changes.rectCount, 0);
}

TEST_F(Changes, ClearingHandsOverTheWholeArea) {
  area.color = 9;
  canvasLine(area, 0, 599, 799, 0);
  takeAndCheck();
  canvasClear(area);
  EXPECT_EQ(takeAndCheck(), TILE_ROWS * TILE_COLUMNS);
  ASSERT_EQ(changes.rectCount, 1);
  EXPECT_EQ(changes.rects[0].x1, 0);
  EXPECT_EQ(changes.rects[0].y1, 0);
  EXPECT_EQ(changes.rects[0].x2, W - 1);
  EXPECT_EQ(changes.rects[0].y2, H - 1);
}

// A frame of a growing maze: hundreds of wall segments all over the area. The tiles handed over
// stay those touched; the rectangles stay few and still cover every change.
TEST_F(Changes, ScatteredChangesStayFewRectanglesAndOnlyTheirTiles) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> xs(0, 159), ys(0, 119), sides(0, 1);
  for (int count : {3, 40, 333, 2000}) {
    SCOPED_TRACE(::testing::Message() << count << " walls");
    area.color = uint8_t(1 + count % 200);
    for (int i = 0; i < count; ++i) {
      const int x0 = xs(random) * 5, y0 = ys(random) * 5;
      if (sides(random))
        canvasLine(area, x0 + 5, y0 + 1, x0 + 5, y0 + 4);
      else
        canvasLine(area, x0 + 1, y0 + 5, x0 + 4, y0 + 5);
    }
    EXPECT_LE(takeAndCheck(), 2 * count);
  }
  // Few enough runs are presented exactly: the rectangles cover the runs' pixels and no others.
  area.color = 3;
  canvasLine(area, 10, 10, 12, 10);
  canvasLine(area, 10, 14, 12, 14);
  canvasLine(area, 300, 10, 300, 30);
  takeAndCheck();
  long runPixels = 0, rectPixels = 0;
  for (int i = 0; i < changes.runCount; ++i) {
    const DirtyRect r = tileRunRect(changes.runs[i]);
    runPixels += long(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
  }
  for (int k = 0; k < changes.rectCount; ++k) {
    const DirtyRect &r = changes.rects[k];
    rectPixels += long(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
  }
  EXPECT_EQ(rectPixels, runPixels);
  EXPECT_EQ(changes.rectCount, 2);  // the two short lines lie in one column of adjoining tiles
}

// Stacked runs of the same columns become one rectangle: with few runs, the rectangles cover
// exactly the changed tiles, none twice, and none could still be joined to one right below it.
TEST_F(Changes, RunsOfTheSameColumnsOnSuccessiveRowsJoin) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> columns(0, 12), rows(0, 9), lengths(0, 3), heights(1, 4);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    static uint8_t marked[TILE_ROWS][TILE_COLUMNS];
    std::memset(marked, 0, sizeof marked);
    for (int block = 0; block < 6; ++block) {
      const int column = columns(random) * 2, row = rows(random) * 3;
      const int length = lengths(random), height = heights(random);
      area.color = uint8_t(1 + block);
      for (int r = row; r < row + height; ++r)
        for (int c = column; c <= column + length; ++c) {
          area.pixels[r * TILE_HEIGHT][c * TILE_WIDTH] = area.color;
          area.changedTiles[r][c] = 1;
          marked[r][c] = 1;
        }
      area.changed = true;
    }
    canvasTakeChanges(area, changes);
    ASSERT_LE(changes.rectCount, MAX_PRESENT_RECTS);
    static uint8_t covered[TILE_ROWS][TILE_COLUMNS];
    std::memset(covered, 0, sizeof covered);
    for (int k = 0; k < changes.rectCount; ++k) {
      const DirtyRect &r = changes.rects[k];
      for (int y = r.y1 / TILE_HEIGHT; y <= r.y2 / TILE_HEIGHT; ++y)
        for (int x = r.x1 / TILE_WIDTH; x <= r.x2 / TILE_WIDTH; ++x) {
          EXPECT_EQ(covered[y][x], 0) << "tile " << x << "," << y << " twice";
          EXPECT_EQ(marked[y][x], 1) << "tile " << x << "," << y << " unchanged";
          covered[y][x] = 1;
        }
      for (int j = 0; j < changes.rectCount; ++j) {
        const DirtyRect &below = changes.rects[j];
        EXPECT_FALSE(below.y1 == r.y2 + 1 && below.x1 == r.x1 && below.x2 == r.x2)
            << "rectangles " << k << " and " << j << " not joined";
      }
    }
    EXPECT_EQ(std::memcmp(covered, marked, sizeof covered), 0);
  }
}

}  // namespace
