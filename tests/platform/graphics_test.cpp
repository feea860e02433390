/*
 * Checks drawing on a pixel plane by comparing the outcome with an expected picture. Small planes
 * are turned into text and compared whole, so a stray pixel fails a test just as a missing one
 * does; large planes are checked by counting the pixels of a colour and probing single points.
 * Fills start from a picture that is itself drawn from text. Lines, points and paths also move a
 * pen, whose end position is checked separately because it must be right even where clipping
 * leaves nothing to see.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace lv {
namespace {

// The plane as text rows: "." for colour 0, the colour's digit otherwise.
std::vector<std::string> Rows(const PixelPlane& plane) {
  std::vector<std::string> rows;
  for (int y = 0; y < plane.height; ++y) {
    std::string row;
    for (int x = 0; x < plane.width; ++x) {
      const int c = plane.At(x, y);
      // One character per pixel keeps the columns aligned, which holds for colours 0 to 9 only;
      // colour 10 would come out as ':'.
      row += c == 0 ? '.' : static_cast<char>('0' + c);
    }
    rows.push_back(row);
  }
  return rows;
}

// A plane drawn from text rows (the inverse of Rows).
PixelPlane PlaneOf(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and the others must be as long
  // as the first.
  PixelPlane plane(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      plane.Set(x, y, c == '.' ? std::uint8_t{0} : static_cast<std::uint8_t>(c - '0'));
    }
  }
  return plane;
}

int CountOf(const PixelPlane& plane, std::uint8_t colour) {
  int n = 0;
  for (const std::uint8_t p : plane.pixels) n += p == colour ? 1 : 0;
  return n;
}

// Each case draws on a fresh 6 x 4 plane and expects both end points to be included. The rows fix
// the rounding too: from 0,0 to 5,3 the exact heights at x = 1 to 4 are 0.6, 1.2, 1.8 and 2.4,
// which round to 1, 1, 2 and 2. In the steep case y is the longer axis, so there is one pixel per
// row instead of one per column.
TEST(DrawLine, Shapes) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, 1, 4, 1, {"......", ".1111.", "......", "......"}},
      {4, 1, 1, 1, {"......", ".1111.", "......", "......"}},
      {2, 0, 2, 3, {"..1...", "..1...", "..1...", "..1..."}},
      {0, 0, 5, 3, {"1.....", ".11...", "...11.", ".....1"}},
      {0, 0, 1, 3, {"1.....", "1.....", ".1....", ".1...."}},   // steep
      {3, 3, 0, 0, {"1.....", ".1....", "..1...", "...1.."}},   // diagonal, backwards
      {5, 2, 5, 2, {"......", "......", ".....1", "......"}},   // a single point
      {-3, 1, 8, 1, {"......", "111111", "......", "......"}},  // clipped at both ends
  };
  for (const Case& c : cases) {
    PixelPlane plane(6, 4);
    Pen pen;
    DrawLine(plane, pen, c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(Rows(plane), c.rows)
        << "from " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    // The pen ends at the requested end point, not at the last visible pixel: the clipped line
    // leaves it at x = 8 on a plane 6 wide.
    EXPECT_EQ(pen.x, c.x2);
    EXPECT_EQ(pen.y, c.y2);
  }
}

TEST(DrawLine, LongLineHasOnePixelPerColumnAndBothEnds) {
  PixelPlane plane(640, 200);
  Pen pen;
  DrawLine(plane, pen, 639, 0, 0, 199, 3);
  // The line spans 640 columns but only 200 rows, so x is the longer axis and a gap or a doubled
  // pixel in some column would change the count.
  EXPECT_EQ(CountOf(plane, 3), 640);
  EXPECT_EQ(plane.At(639, 0), 3);
  EXPECT_EQ(plane.At(0, 199), 3);
  // Far off the plane: nothing drawn, the pen still moves.
  PixelPlane other(8, 8);
  // Both ends fit in a 32-bit int but their distance, 4,000,000,000, does not, so the line
  // arithmetic needs a wider type. Stepping over each of those columns would also be very slow.
  DrawLine(other, pen, -2000000000, -5, 2000000000, -5, 1);
  EXPECT_EQ(CountOf(other, 1), 0);
  EXPECT_EQ(pen.x, 2000000000);
}

TEST(SetPoint, SetsAndMovesThePenEvenOffThePlane) {
  PixelPlane plane(4, 4);
  Pen pen;
  SetPoint(plane, pen, 2, 3, 5);
  EXPECT_EQ(plane.At(2, 3), 5);
  SetPoint(plane, pen, 9, -1, 5);
  EXPECT_EQ(CountOf(plane, 5), 1);
  EXPECT_EQ(pen.x, 9);
  EXPECT_EQ(pen.y, -1);
}

// A letter without a number moves one pixel, as "Lu" shows; letter case and spaces do not matter.
// The pixel under the pen at the start is not drawn, only those it moves on to, so "r3" from (1,
// 1) sets x = 2 to 4. "d3u3" does set (1, 1), because the way back up ends there. In "u5r2d1" the
// pen runs off the top to y = -4 and still counts every step, ending at (3, -3).
TEST(DrawPath, Commands) {
  struct Case {
    const char* commands;
    std::vector<std::string> rows;
    int pen_x, pen_y;
  };
  // Every case starts with the pen at (1, 1) on a 6 x 5 plane.
  const Case cases[] = {
      {"d3u3", {"......", ".1....", ".1....", ".1....", ".1...."}, 1, 1},
      {"r3", {"......", "..111.", "......", "......", "......"}, 4, 1},
      {" D 2 R 3 ", {"......", "......", ".1....", ".1111.", "......"}, 4, 3},
      {"Lu", {"1.....", "1.....", "......", "......", "......"}, 0, 0},
      {"r0d0", {"......", "......", "......", "......", "......"}, 1, 1},
      {"r10", {"......", "..1111", "......", "......", "......"}, 11, 1},
      {"u5r2d1", {".1....", "......", "......", "......", "......"}, 3, -3},
      {"", {"......", "......", "......", "......", "......"}, 1, 1},
  };
  for (const Case& c : cases) {
    PixelPlane plane(6, 5);
    Pen pen{1, 1};
    DrawPath(plane, pen, c.commands, 1);
    EXPECT_EQ(Rows(plane), c.rows) << "commands \"" << c.commands << "\"";
    EXPECT_EQ(pen.x, c.pen_x) << "commands \"" << c.commands << "\"";
    EXPECT_EQ(pen.y, c.pen_y) << "commands \"" << c.commands << "\"";
  }
}

TEST(DrawPath, AxisOfAPlot) {
  PixelPlane plane(640, 200);
  Pen pen{20, 10};
  DrawPath(plane, pen, "D 150 R 260", 1);
  // 150 pixels down and 260 to the right. The corner (20, 160) is counted once, as the end of the
  // first move, and the starting pixel (20, 10) is left out.
  EXPECT_EQ(CountOf(plane, 1), 410);
  EXPECT_EQ(plane.At(20, 160), 1);
  EXPECT_EQ(plane.At(280, 160), 1);
  EXPECT_EQ(plane.At(20, 10), 0);
  EXPECT_EQ(pen.x, 280);
  EXPECT_EQ(pen.y, 160);
}

// "r3 m2" and "r3," begin with a valid move, yet no pixel may be set and the pen must stay at (1,
// 1). The whole string therefore has to be checked before the first move is carried out.
TEST(DrawPath, OtherCharactersAreError5AndDrawNothing) {
  for (const char* commands : {"x3", "r3 m2", "d-1", "3r", "r3,"}) {
    PixelPlane plane(6, 5);
    Pen pen{1, 1};
    try {
      DrawPath(plane, pen, commands, 1);
      // Reached only when DrawPath returns normally; without it, a string that was wrongly
      // accepted could go unnoticed here.
      ADD_FAILURE() << "no error for \"" << commands << "\"";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kIllegalFunctionCall) << commands;
    }
    EXPECT_EQ(CountOf(plane, 1), 0) << commands;
    EXPECT_EQ(pen.x, 1) << commands;
    EXPECT_EQ(pen.y, 1) << commands;
  }
}

// A tile is eight rows of eight pixels, one byte per row, with the highest bit leftmost.
constexpr Tile kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Alternate pixels in alternate rows.
constexpr Tile kChecker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

TEST(FillArea, TilesTheInsideOfAClosedBoxOnly) {
  PixelPlane plane = PlaneOf({
      "..........",
      ".222222...",
      ".2....2...",
      ".2....2...",
      ".222222...",
      "..........",
  });
  // The pattern is anchored to the plane, not to the start point. Row 2 uses tile byte 2, 0xAA,
  // which sets even columns, so x = 2 and 4 are painted; row 3 uses 0x55 and paints x = 3 and 5.
  FillArea(plane, 3, 2, kChecker, 1, 2);
  EXPECT_EQ(Rows(plane), (std::vector<std::string>{
                             "..........",
                             ".222222...",
                             ".21.1.2...",
                             ".2.1.12...",
                             ".222222...",
                             "..........",
                         }));
}

TEST(FillArea, ClearTileBitsOverwriteWithColour0) {
  PixelPlane plane = PlaneOf({
      "2222",
      "2332",
      "2332",
      "2222",
  });
  // Only tile row 1 has bits set. Plane row 1 turns to colour 1 and row 2 to colour 0, so the old
  // colour 3 must vanish from both: a clear bit is painted, not skipped.
  const Tile rows_only = {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  FillArea(plane, 1, 1, rows_only, 1, 2);
  EXPECT_EQ(Rows(plane), (std::vector<std::string>{"2222", "2112", "2..2", "2222"}));
}

TEST(FillArea, TileColourDoesNotActAsBorder) {
  // Filling with the border colour itself: a hatch tile must not cut the region into pieces.
  PixelPlane plane = PlaneOf({
      "11111111",
      "1......1",
      "1......1",
      "1......1",
      "11111111",
  });
  const Tile hatch = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
  // Paint and border are both colour 1, so the fill must tell the pixels it has painted from the
  // border that was there before. Tile bytes 0x44, 0x22 and 0x11 give the diagonals at x = 1 and
  // 5, then 2 and 6, then 3.
  FillArea(plane, 1, 1, hatch, 1, 1);
  EXPECT_EQ(Rows(plane), (std::vector<std::string>{
                             "11111111",
                             "11...1.1",
                             "1.1...11",
                             "1..1...1",
                             "11111111",
                         }));
}

TEST(FillArea, StartOnTheBorderOrOffThePlaneFillsNothing) {
  const std::vector<std::string> box = {"222", "2.2", "222"};
  // One start lies on the border; the other three are just off the left, bottom and right edges of
  // the 3 x 3 plane.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 1}, {1, 3}, {3, 1}}) {
    PixelPlane plane = PlaneOf(box);
    FillArea(plane, x, y, kSolid, 1, 2);
    EXPECT_EQ(Rows(plane), box) << "start " << x << "," << y;
  }
}

TEST(FillArea, OpenRegionLeaksToTheWholePlane) {
  PixelPlane plane(640, 480);
  Pen pen;
  DrawLine(plane, pen, 10, 10, 100, 10, 2);
  DrawLine(plane, pen, 10, 10, 10, 100, 2);  // two sides only
  FillArea(plane, 50, 50, kSolid, 1, 2);
  // Each side has 91 pixels, from 10 to 100 inclusive, and they share the corner (10, 10): 91 + 91
  // - 1 = 181.
  EXPECT_EQ(CountOf(plane, 2), 181);
  EXPECT_EQ(CountOf(plane, 1), 640 * 480 - 181);
}

}  // namespace
}  // namespace lv
