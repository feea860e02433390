// One histogram of 26 bins on one half of the graphics screen: the picture of the central-limit
// series.
#pragma once

#include <array>
#include <string>

#include "platform/machine.h"
#include "ui/settings.h"

namespace lv::sim {

// Number of bins of a distribution plot.
inline constexpr int kPlotBins = 26;

// The diagonal hatch that fills the bars: one byte per pixel row.
inline constexpr Tile kHatchTile = {1, 2, 4, 8, 16, 32, 64, 128};

// The inputs of one distribution plot.
struct PlotArgs {
  int PlotSide = 1;  // 1 = left plot (population), 0 = right plot (sample means)
  std::array<float, kPlotBins> PlotCounts{};  // bins 1 to 26, whole counts held as singles
  std::string PlotCaption;                    // row 1, centred over the plot
  std::string PlotTitle;                      // row 25, centred on the screen
  float PlotDivisor = 100;                    // the count that gets the full 150-pixel bar
};

// Draws the plot. Switches to the graphics mode of the settings, which clears the screen only
// when it was not yet in force, so the right plot leaves the left one alone.
void DrawDistributionPlot(Machine& machine, const ui::Settings& settings, const PlotArgs& args);

}  // namespace lv::sim
