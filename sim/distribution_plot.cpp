// One histogram of 26 bins on one half of the graphics screen.
//
// Geometry, in pixels of the 640 x 200 screen: the axis corner at (x0 + 20, 170), the vertical
// axis up to y = 20 (150 pixels) with six ticks, the horizontal axis 260 pixels long, bars 10
// pixels wide. x0 is 0 for the left plot and 320 for the right one. Drawing a plot never clears
// the screen once the graphics mode is in force, so the right plot leaves the left one alone.
#include "sim/distribution_plot.h"

#include <cmath>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "sim/demo_screen.h"

namespace lv::sim {

namespace {

constexpr int kAxisHeight = 150;
constexpr int kBarWidth = 10;
constexpr int kAxisY = 170;
constexpr int kAxisTop = 20;

int Nearest(double value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace

void DrawDistributionPlot(Machine& machine, const ui::Settings& settings, const PlotArgs& args) {
  const bool left = args.PlotSide == 1;
  const int x0 = left ? 0 : 320;
  const int caption_offset = left ? 1 : 40;

  WriteAt(machine, 25, dos_text::CentredColumn(args.PlotTitle.size()), args.PlotTitle);
  const float ys = static_cast<float>(kAxisHeight) / args.PlotDivisor;
  // Switching from the text screen clears it; the mode already in force stays as it is.
  machine.SetScreenMode(settings.ScreenMode);

  for (int t = 1; t <= 6; ++t) {
    machine.SetPoint(x0 + 20, kAxisTop + 30 * (t - 1));
    machine.DrawPath("l3");
  }
  WriteAt(machine, 1,
          Nearest((40.0 - static_cast<double>(args.PlotCaption.size())) / 2.0 + caption_offset),
          args.PlotCaption, true);

  machine.SetPoint(x0 + 20, kAxisTop);
  machine.DrawPath("D" + NumberText(kAxisHeight) + "R" + NumberText(kPlotBins * kBarWidth));

  // The bars are outlined in the mode's drawing colour; the fill stops at that outline. In the
  // two-colour modes this is colour 1, the foreground.
  const int outline = machine.ScreenInfo().default_colour;
  for (int b = 1; b <= kPlotBins; ++b) {
    const float c = args.PlotCounts[static_cast<std::size_t>(b - 1)];
    const int xb = x0 + 20 + kBarWidth * (b - 1);
    machine.SetPoint(xb, kAxisY);
    machine.DrawPath("d3u3");
    const float height = c * ys;
    const int h = Nearest(height);
    if (h > 0) machine.DrawPath("u" + std::to_string(h));
    machine.DrawPath("r" + std::to_string(kBarWidth));
    const int h2 = Nearest(height + 3.0f);
    if (h2 > 0) machine.DrawPath("d" + std::to_string(h2));
    machine.FillArea(x0 + 22 + kBarWidth * (b - 1),
                     Nearest(static_cast<float>(kAxisY) - height / 2.0f), kHatchTile, outline);
  }
}

}  // namespace lv::sim
