#include "platform/frontends/window/window_scale.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

TEST(FitScale, TheLargestWholeFactorAndOneAndAHalf) {
  const struct {
    int frame_width, frame_height, area_width, area_height;
    double scale;
  } cases[] = {
      {640, 400, 640, 400, 1},     // exactly
      {640, 400, 959, 700, 1},     // 1.5 is a pixel too wide
      {640, 400, 1000, 700, 1.5},  //
      {640, 400, 1024, 768, 1.5},  // the projector's full screen
      {640, 400, 1280, 799, 1.5},  // 2 is a pixel too tall
      {640, 400, 1400, 900, 2},    //
      {640, 400, 1920, 1080, 2},   //
      {640, 400, 1920, 1200, 3},   //
      {640, 480, 1920, 1080, 2},   // the 480-row modes
      {640, 350, 3840, 2160, 6},   //
      {640, 400, 480, 400, 0.75},  // smaller than the frame: shrunk, its shape kept
      {640, 480, 640, 400, 400.0 / 480},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(FitScale(c.frame_width, c.frame_height, c.area_width, c.area_height), c.scale)
        << c.frame_width << "x" << c.frame_height << " in " << c.area_width << "x" << c.area_height;
  }
}

TEST(FirstWindowScale, MostOfTheDesktopAndNeverThe640PixelsOfOne) {
  const struct {
    int width, height;
    double scale;
  } cases[] = {
      {800, 600, 1},     // 1.5 would not fit
      {1024, 768, 1.5},  // over 85 %, but inside the desktop
      {1366, 768, 1.5},  //
      {1600, 1200, 2},   //
      {1920, 1080, 2},   // 3 would be over 85 %
      {2560, 1440, 3},   //
      {3840, 2160, 4},   //
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(FirstWindowScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace lv
