// How the terminal's choices print in a failing test's message.
#pragma once

#include <ostream>

#include "platform/frontends/terminal/capabilities.h"

namespace lv::terminal {

inline void PrintTo(ColourMode mode, std::ostream* out) {
  const char* names[] = {"no colour", "16 colours", "256 colours", "true colour"};
  *out << names[static_cast<int>(mode)];
}
inline void PrintTo(Charset charset, std::ostream* out) {
  *out << (charset == Charset::kUtf8 ? "UTF-8" : "ASCII");
}
inline void PrintTo(Graphics graphics, std::ostream* out) {
  const char* names[] = {"braille", "blocks", "sixel"};
  *out << names[static_cast<int>(graphics)];
}

}  // namespace lv::terminal
