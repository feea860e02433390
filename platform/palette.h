// The colours of the PC's screens, as 0xRRGGBB: what every front end, picture and sound-less
// terminal shows for a colour number.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace lv {

// The 16 colours of the PC in their order (the standard VGA palette).
std::uint32_t PcColour(int index);

// The colour a pixel (or text) of colour `index` shows in a mode: 2-colour modes black and
// white, mode 1 the CGA palette (black, cyan, magenta, white), the 16-colour modes and the
// text screen the PC colours, mode 13 the VGA's default 256 colours.
std::uint32_t ModeColour(int mode, int index);

// The nearest of the 16 PC colours to what a pixel value shows in a mode (for a device with
// 16 colours only): white for the 2-colour modes, the CGA palette's light cyan, light magenta
// and white for mode 1, the value's low four bits otherwise.
std::uint8_t PcIndexOfPixel(const ModeInfo& mode, int value);

// How bright a colour looks, 0 (black) to 255 (white): its channels weighted as the eye weighs
// them.
inline int Luminance(std::uint32_t rgb) {
  return static_cast<int>(
      (299 * (rgb >> 16 & 0xff) + 587 * (rgb >> 8 & 0xff) + 114 * (rgb & 0xff)) / 1000);
}

}  // namespace lv
