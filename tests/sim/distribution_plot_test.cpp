#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/distribution_plot.h"
#include "tests/sim/sim_fixture.h"

namespace lv::sim::test {
namespace {

const std::string kTitle = "Demonstration of the Central Limit Theorem";

// Whether the hatch tile sets the pixel at (x, y): one byte per row, the top bit leftmost, placed
// by absolute position.
bool HatchAt(int x, int y) { return ((kHatchTile[y % 8] >> (7 - x % 8)) & 1) != 0; }

PlotArgs LeftPlot() {
  PlotArgs args;
  args.PlotSide = 1;
  args.PlotCaption = "Based on Normal Distribution";
  args.PlotTitle = kTitle;
  args.PlotDivisor = 100;
  // Bin 1 at the full height, bins 2 and 3 empty, then 1.5, 4.5 and 7.5 pixels (halves to even).
  args.PlotCounts[0] = 100;
  args.PlotCounts[3] = 1;
  args.PlotCounts[4] = 3;
  args.PlotCounts[5] = 5;
  args.PlotCounts[25] = 20;
  return args;
}

TEST(DistributionPlot, AxesTicksBarsAndFill) {
  SimRig s("");
  DrawDistributionPlot(s.rig.machine, s.rig.settings, LeftPlot());
  const Snapshot snap = s.rig.Snap();
  ASSERT_EQ(snap.mode, 2);

  // Six ticks, 3 pixels left of the axis, from y = 20 to 170.
  for (int t = 1; t <= 6; ++t) {
    const int y = 20 + 30 * (t - 1);
    for (int x = 17; x <= 20; ++x) EXPECT_TRUE(IsSet(snap, x, y)) << "tick " << t << " x " << x;
    EXPECT_FALSE(IsSet(snap, 16, y)) << "tick " << t;
  }
  // The axes: up to y = 20 and along y = 170 to x = 280.
  for (int y = 20; y <= 170; ++y) EXPECT_TRUE(IsSet(snap, 20, y)) << "axis y " << y;
  EXPECT_FALSE(IsSet(snap, 20, 19));
  for (int x = 20; x <= 280; ++x) EXPECT_TRUE(IsSet(snap, x, 170)) << "axis x " << x;
  EXPECT_FALSE(IsSet(snap, 281, 170));
  // A 3-pixel tick under the left edge of every bin; the right edge of bin 26 ends at y = 173.
  for (int b = 1; b <= 26; ++b) {
    const int x = 20 + 10 * (b - 1);
    for (int y = 171; y <= 173; ++y) EXPECT_TRUE(IsSet(snap, x, y)) << "bin " << b << " y " << y;
    if (b != 6) {
      EXPECT_FALSE(IsSet(snap, x, 174)) << "bin " << b;
    }
    EXPECT_FALSE(IsSet(snap, x + 5, 171)) << "bin " << b;
  }
  // The right edge's length is rounded on its own: bin 5 (4.5 pixels) rises 4 and comes down 8
  // (7.5 rounds to 8), one pixel past the tick of bin 6.
  EXPECT_TRUE(IsSet(snap, 70, 174));
  for (int y = 171; y <= 173; ++y) EXPECT_TRUE(IsSet(snap, 280, y));
  EXPECT_FALSE(IsSet(snap, 280, 174));

  // Bin 1: a count equal to the divisor reaches the top tick at y = 20.
  for (int y = 20; y <= 173; ++y) EXPECT_TRUE(IsSet(snap, 30, y)) << "right edge y " << y;
  for (int x = 20; x <= 30; ++x) EXPECT_TRUE(IsSet(snap, x, 20)) << "top x " << x;
  EXPECT_FALSE(IsSet(snap, 25, 19));
  for (int y = 21; y <= 169; ++y)
    for (int x = 21; x <= 29; ++x)
      ASSERT_EQ(IsSet(snap, x, y), HatchAt(x, y)) << "fill of bin 1 at " << x << "," << y;

  // Bins 2 and 3 are empty: no edges above the axis, nothing filled.
  for (int y = 0; y < 170; ++y)
    for (int x = 31; x <= 49; ++x) ASSERT_FALSE(IsSet(snap, x, y)) << x << "," << y;

  // Heights round to the nearest pixel, halves to even: 1.5 -> 2, 4.5 -> 4, 7.5 -> 8.
  const struct { int bin, top; } bars[] = {{4, 168}, {5, 166}, {6, 162}, {26, 140}};
  for (const auto& bar : bars) {
    const int xb = 20 + 10 * (bar.bin - 1);
    for (int x = xb; x <= xb + 10; ++x) EXPECT_TRUE(IsSet(snap, x, bar.top)) << "bin " << bar.bin;
    EXPECT_FALSE(IsSet(snap, xb + 5, bar.top - 1)) << "bin " << bar.bin;
    for (int y = bar.top; y <= 170; ++y) EXPECT_TRUE(IsSet(snap, xb, y)) << "bin " << bar.bin;
    for (int y = bar.top + 1; y < 170; ++y)
      for (int x = xb + 1; x < xb + 10; ++x)
        ASSERT_EQ(IsSet(snap, x, y), HatchAt(x, y)) << "bin " << bar.bin << " " << x << "," << y;
  }
  // Nothing right of the plot.
  for (int y = 0; y < 200; ++y)
    for (int x = 281; x < 640; ++x) ASSERT_FALSE(IsSet(snap, x, y)) << x << "," << y;

  EXPECT_EQ(snap.TextAt(1, 7, 28), "Based on Normal Distribution");
  EXPECT_EQ(snap.TextAt(1, 6, 1), " ");
  // The title was written before the switch from the text screen, which cleared it.
  EXPECT_EQ(snap.TextAt(25, 19, 42), std::string(42, ' '));
}

TEST(DistributionPlot, RightPlotLeavesTheLeftOneAlone) {
  SimRig s("");
  DrawDistributionPlot(s.rig.machine, s.rig.settings, LeftPlot());
  const Snapshot left = s.rig.Snap();

  PlotArgs right;
  right.PlotSide = 0;
  right.PlotCaption = " 100 samples of size  2";
  right.PlotTitle = kTitle;
  right.PlotDivisor = 37;
  right.PlotCounts[12] = 37;
  right.PlotCounts[13] = 10;
  DrawDistributionPlot(s.rig.machine, s.rig.settings, right);
  const Snapshot both = s.rig.Snap();

  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(both.pixels.At(x, y), left.pixels.At(x, y)) << "left half at " << x << "," << y;
  EXPECT_EQ(both.TextAt(1, 7, 28), "Based on Normal Distribution");
  EXPECT_EQ(both.TextAt(1, 48, 23), " 100 samples of size  2");
  EXPECT_EQ(both.TextAt(25, 19, 42), kTitle);
  // A count equal to the divisor is 150 pixels high; the right axis stands at x = 340.
  const int xb = 320 + 20 + 10 * 12;
  for (int y = 20; y <= 170; ++y) EXPECT_TRUE(IsSet(both, xb, y)) << "y " << y;
  EXPECT_FALSE(IsSet(both, xb + 5, 19));
  for (int y = 20; y <= 170; ++y) EXPECT_TRUE(IsSet(both, 340, y)) << "axis y " << y;
  for (int x = 340; x <= 600; ++x) EXPECT_TRUE(IsSet(both, x, 170)) << "axis x " << x;
}

TEST(DistributionPlot, OnlyTheChangeFromTheTextScreenClears) {
  SimRig s("");
  s.rig.machine.MoveCursor(5, 1);
  s.rig.machine.Write("left over");
  DrawDistributionPlot(s.rig.machine, s.rig.settings, LeftPlot());
  Snapshot snap = s.rig.Snap();
  EXPECT_EQ(snap.TextAt(5, 1, 9), std::string(9, ' '));
  // The title was written on the text screen before the switch, so it is gone too.
  EXPECT_EQ(snap.TextAt(25, 19, 42), std::string(42, ' '));

  s.rig.machine.SetPoint(630, 5);
  s.rig.machine.MoveCursor(10, 75);
  s.rig.machine.Write("keep");
  DrawDistributionPlot(s.rig.machine, s.rig.settings, LeftPlot());
  snap = s.rig.Snap();
  EXPECT_TRUE(IsSet(snap, 630, 5));
  EXPECT_EQ(snap.TextAt(25, 19, 42), kTitle);
  EXPECT_EQ(snap.TextAt(10, 75, 4), "keep");
}

TEST(DistributionPlot, CaptionAndTitleColumns) {
  const struct {
    int side;
    int caption_length;
    int caption_column;
    int title_length;
    int title_column;
  } cases[] = {
      {1, 28, 7, 42, 19}, {0, 23, 48, 42, 19}, {0, 24, 48, 41, 20},
      {1, 27, 8, 43, 18}, {1, 33, 4, 40, 20},
  };
  for (const auto& c : cases) {
    SimRig s("");
    PlotArgs args;
    args.PlotSide = c.side;
    args.PlotCaption = std::string(static_cast<std::size_t>(c.caption_length), 'c');
    args.PlotTitle = std::string(static_cast<std::size_t>(c.title_length), 't');
    s.rig.machine.SetScreenMode(2);  // keep the title: the mode is already in force
    DrawDistributionPlot(s.rig.machine, s.rig.settings, args);
    const Snapshot snap = s.rig.Snap();
    const std::string row1 = snap.Text(1);
    const std::string row25 = snap.Text(25);
    EXPECT_EQ(static_cast<int>(row1.find('c')) + 1, c.caption_column)
        << "side " << c.side << " caption length " << c.caption_length;
    EXPECT_EQ(static_cast<int>(row25.find('t')) + 1, c.title_column)
        << "title length " << c.title_length;
  }
}

// With the population's divisor of 100, a count above 100 rises past the top tick and off the
// top of the screen; the fill stays between the bar's edges.
TEST(DistributionPlot, ABarTallerThanTheAxisLeavesTheScreen) {
  SimRig s("");
  PlotArgs args = LeftPlot();
  args.PlotCounts = {};
  args.PlotCounts[9] = 120;  // 180 pixels: the top would be at y = -10
  DrawDistributionPlot(s.rig.machine, s.rig.settings, args);
  const Snapshot snap = s.rig.Snap();
  const int xb = 20 + 10 * 9;
  for (int y = 0; y <= 170; ++y) {
    EXPECT_TRUE(IsSet(snap, xb, y)) << "left edge y " << y;
    EXPECT_TRUE(IsSet(snap, xb + 10, y)) << "right edge y " << y;
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= xb && x <= xb + 10) continue;
      ASSERT_FALSE(IsSet(snap, x, y)) << "outside the bar at " << x << "," << y;
    }
  }
  for (int x = xb + 1; x < xb + 10; ++x)
    EXPECT_EQ(IsSet(snap, x, 5), HatchAt(x, 5)) << "fill at the top, x " << x;
}

// In a 16-colour mode the bars are outlined in the mode's colour and the fill stops there.
TEST(DistributionPlot, TheFillStaysInsideTheBarsInOtherModes) {
  SimRig s("", 8);
  DrawDistributionPlot(s.rig.machine, s.rig.settings, LeftPlot());
  const Snapshot snap = s.rig.Snap();
  ASSERT_EQ(snap.mode, 8);
  EXPECT_EQ(snap.pixels.At(20, 100), 15);
  EXPECT_EQ(snap.pixels.At(600, 100), 0);
  EXPECT_EQ(snap.pixels.At(35, 100), 0);
  for (int y = 21; y <= 169; ++y)
    for (int x = 21; x <= 29; ++x)
      ASSERT_EQ(snap.pixels.At(x, y), HatchAt(x, y) ? 15 : 0) << x << "," << y;
}

}  // namespace
}  // namespace lv::sim::test
