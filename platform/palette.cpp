#include "platform/palette.h"

#include <algorithm>
#include <array>

namespace lv {
namespace {

constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000,  // 0 black
    0x0000AA,  // 1 blue
    0x00AA00,  // 2 green
    0x00AAAA,  // 3 cyan
    0xAA0000,  // 4 red
    0xAA00AA,  // 5 magenta
    0xAA5500,  // 6 brown
    0xAAAAAA,  // 7 light grey
    0x555555,  // 8 dark grey
    0x5555FF,  // 9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};

// CGA 320 x 200 in its default palette.
constexpr std::array<std::uint32_t, 4> kCgaColours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

std::uint32_t FromVga6(int r, int g, int b) {
  auto eight = [](int v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return eight(r) << 16 | eight(g) << 8 | eight(b);
}

// The VGA's default 256 colours (6 bits a channel): the 16 PC colours, a grey ramp, then nine
// rings of 24 hues (blue, magenta, red, yellow, green, cyan and back) at three brightnesses
// and three saturations, then black.
std::array<std::uint32_t, 256> MakeVgaPalette() {
  std::array<std::uint32_t, 256> palette{};
  std::copy(kPcColours.begin(), kPcColours.end(), palette.begin());
  constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = FromVga6(kGreys[i], kGreys[i], kGreys[i]);
  // Each ring's five channel levels, from the lowest (for the channel that is off) to full.
  constexpr int kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  int index = 32;
  for (const auto& l : kLevels) {
    // Six legs of four steps; in each one channel rises or falls while the others stay.
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[step], l[0], l[4]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4], l[0], l[4 - step]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4], l[step], l[0]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4 - step], l[4], l[0]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[0], l[4], l[step]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[0], l[4 - step], l[4]);
  }
  return palette;  // 248..255 stay black
}

}  // namespace

std::uint32_t PcColour(int index) { return kPcColours[static_cast<std::size_t>(index & 0x0F)]; }

std::uint32_t ModeColour(int mode, int index) {
  static const std::array<std::uint32_t, 256> kVga = MakeVgaPalette();
  switch (mode) {
    case 2:
    case 11:
      return (index & 1) ? 0xFFFFFF : 0x000000;
    case 1:
      return kCgaColours[static_cast<std::size_t>(index & 3)];
    case 13:
      return kVga[static_cast<std::size_t>(index & 0xFF)];
    default:
      return PcColour(index);
  }
}

std::uint8_t PcIndexOfPixel(const ModeInfo& mode, int value) {
  if (value == 0) return 0;
  if (mode.colours <= 2) return 15;
  if (mode.colours == 4) {
    constexpr std::uint8_t kCgaIndexes[4] = {0, 11, 13, 15};
    return kCgaIndexes[value & 3];
  }
  return static_cast<std::uint8_t>(value & 15);
}

}  // namespace lv
