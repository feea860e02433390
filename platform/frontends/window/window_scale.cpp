/*
 * Turns the tighter of the width and height ratios into a drawing scale; the first window's choice
 * falls back on FitScale.
 */
#include "platform/frontends/window/window_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/raster/frame.h"

namespace lv {

double FitScale(int frame_width, int frame_height, int area_width, int area_height) {
  if (frame_width <= 0 || frame_height <= 0) return 1;
  const double fit = std::min(static_cast<double>(area_width) / frame_width,
                              static_cast<double>(area_height) / frame_height);
  if (fit >= 2) return std::floor(fit);
  if (fit >= 1.5) return 1.5;
  if (fit >= 1) return 1;
  // An area of negative size gives 0.
  return std::max(fit, 0.0);
}

double FirstWindowScale(int desktop_width, int desktop_height) {
  const double share = std::min(kFirstWindowShare * desktop_width / raster::kFrameWidth,
                                kFirstWindowShare * desktop_height / raster::kTextFrameHeight);
  if (share >= 2) return std::floor(share);
  // Measured on the whole desktop: 1400 x 900 has a share near 1.86, FitScale returns 2, and the
  // window opens at 1.5.
  return FitScale(raster::kFrameWidth, raster::kTextFrameHeight, desktop_width, desktop_height) >=
                 1.5
             ? 1.5
             : 1;
}

}  // namespace lv
