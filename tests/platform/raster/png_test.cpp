/*
 * Checks that EncodePng keeps each pixel, picks the smallest fitting pixel format and gives the
 * same bytes for the same frame. Frames with an exact number of colours are encoded, the header
 * bytes are read straight from the file, and the pixels are decoded again by libpng for
 * comparison. Frames whose pixels don't match their size must give no picture.
 */
#include "platform/raster/png.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/raster/png_decode.h"

namespace lv::raster {
namespace {

// A frame of `colours` different colours, each pixel's colour changing along both axes, so a
// row or a column out of place shows.
Frame FrameOfColours(int width, int height, int colours) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto k = static_cast<std::uint32_t>((x * 7 + y * 3) % colours);
      // Red and green together hold the whole of k, so different values of k are different colours
      // even above 255: 256 gives red 0 and green 1.
      frame.pixels.push_back((k & 0xFF) << 16 | (k >> 8) << 8 | ((k * 37) & 0xFF));
    }
  }
  return frame;
}

struct Header {
  int bit_depth;
  int colour_type;  // 2: RGB, 3: a palette
};

Header HeaderOf(const std::string& png) {
  // The signature takes 8 bytes, the chunk's length and type 4 each, and the width and height 4
  // each, which puts the bit depth at byte 24 and the colour type at 25.
  return {static_cast<std::uint8_t>(png[24]), static_cast<std::uint8_t>(png[25])};
}

TEST(EncodePng, EveryPixelReadsBackAsItWas) {
  const struct {
    int colours;
    int bit_depth;
    int colour_type;
  } cases[] = {
      {2, 1, 3},    // the monochrome mode's plots
      {16, 4, 3},   // the text screen
      {17, 8, 3},   //
      {256, 8, 3},  // the 256-colour mode
      {300, 8, 2},  // more than a palette holds
  };
  for (const auto& c : cases) {
    // The odd width leaves rows that end inside a byte: 37 pixels take 37 bits at depth 1 and 148
    // at depth 4, so wrong padding would shift the next row.
    const Frame frame = FrameOfColours(37, 23, c.colours);
    const std::optional<std::string> png = EncodePng(frame);
    ASSERT_TRUE(png) << c.colours << " colours";
    EXPECT_EQ(HeaderOf(*png).bit_depth, c.bit_depth) << c.colours << " colours";
    EXPECT_EQ(HeaderOf(*png).colour_type, c.colour_type) << c.colours << " colours";
    const std::optional<Frame> back = testing::DecodePng(*png);
    ASSERT_TRUE(back) << c.colours << " colours";
    EXPECT_EQ(back->width, frame.width);
    EXPECT_EQ(back->height, frame.height);
    EXPECT_TRUE(back->pixels == frame.pixels) << c.colours << " colours";
  }
}

TEST(EncodePng, TheSameFrameGivesTheSameBytesWithNothingOfTheMoment) {
  const Frame frame = FrameOfColours(640, 400, 16);
  const std::optional<std::string> first = EncodePng(frame);
  ASSERT_TRUE(first);
  // Chunks holding a time or text could change from run to run, so none of them may be there.
  EXPECT_EQ(EncodePng(frame), first);
  for (const std::string& type : testing::ChunkTypes(*first)) {
    EXPECT_NE(type, "tIME");
    EXPECT_NE(type, "tEXt");
    EXPECT_NE(type, "zTXt");
    EXPECT_NE(type, "iTXt");
  }
  EXPECT_EQ(testing::ChunkTypes(*first).back(), "IEND");
}

TEST(EncodePng, AFrameWithoutPixelsIsNoPicture) {
  EXPECT_FALSE(EncodePng(Frame{}));
  Frame torn = FrameOfColours(4, 4, 2);
  // The size still says 4 by 4 but only 15 pixels are left, so an encoder trusting the size would
  // read past the end.
  torn.pixels.pop_back();
  EXPECT_FALSE(EncodePng(torn));
}

}  // namespace
}  // namespace lv::raster
