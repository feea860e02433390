// One histogram of 26 bins on one half of the graphics screen.
//
// Geometry, in pixels of the 640 x 200 screen: the axis corner at (x0 + 20, 170), the vertical
// axis up to y = 20 (150 pixels) with six ticks, the horizontal axis 260 pixels long, bars 10
// pixels wide. x0 is 0 for the left plot and 320 for the right one. Drawing a plot never clears
// the screen once the graphics mode is in force, so the right plot leaves the left one alone.
#include <cmath>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "sim/simulations.h"

namespace lv::sim {

namespace {

constexpr int kAxisHeight = 150;
constexpr int kBarWidth = 10;
constexpr int kAxisY = 170;
constexpr int kAxisTop = 20;

int Nearest(double value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace

void Simulations::DrawDistributionPlot(const PlotArgs& args) {
  const bool left = args.PlotSide == 1;
  const int x0 = left ? 0 : 320;
  const int caption_offset = left ? 1 : 40;

  WriteAt(25, dos_text::CentredColumn(args.PlotTitle.size()), args.PlotTitle);
  const float ys = static_cast<float>(kAxisHeight) / args.PlotDivisor;
  // Switching from the text screen clears it; the mode already in force stays as it is.
  machine_.SetScreenMode(settings_.ScreenMode);

  for (int t = 1; t <= 6; ++t) {
    machine_.SetPoint(x0 + 20, kAxisTop + 30 * (t - 1));
    machine_.DrawPath("l3");
  }
  WriteAt(1, Nearest((40.0 - static_cast<double>(args.PlotCaption.size())) / 2.0 + caption_offset),
          args.PlotCaption, true);

  machine_.SetPoint(x0 + 20, kAxisTop);
  machine_.DrawPath("D" + NumberText(kAxisHeight) + "R" + NumberText(kPlotBins * kBarWidth));

  // The bars are outlined in the mode's drawing colour; the fill stops at that outline. In the
  // two-colour modes this is colour 1, the foreground.
  const int outline = machine_.screen().Info().default_colour;
  for (int b = 1; b <= kPlotBins; ++b) {
    const float c = args.PlotCounts[static_cast<std::size_t>(b - 1)];
    const int xb = x0 + 20 + kBarWidth * (b - 1);
    machine_.SetPoint(xb, kAxisY);
    machine_.DrawPath("d3u3");
    const float height = c * ys;
    const int h = Nearest(height);
    if (h > 0) machine_.DrawPath("u" + std::to_string(h));
    machine_.DrawPath("r" + std::to_string(kBarWidth));
    const int h2 = Nearest(height + 3.0f);
    if (h2 > 0) machine_.DrawPath("d" + std::to_string(h2));
    machine_.FillArea(x0 + 22 + kBarWidth * (b - 1),
                      Nearest(static_cast<float>(kAxisY) - height / 2.0f), kHatchTile, outline);
  }
}

}  // namespace lv::sim
