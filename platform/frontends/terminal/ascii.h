// Code page 437 for a terminal that takes nothing above ASCII: each character as the ASCII
// character nearest to it — frames as + - | (double lines as = and #), shades as : and #,
// arrows as < > ^ v, accented letters without their accents.
#pragma once

#include <cstdint>

namespace lv::terminal {

// The ASCII character (0x20..0x7E) that stands for a code page 437 code. Codes 0 and 255
// (blanks) are a space; printable ASCII is itself.
char AsciiOf(std::uint8_t code);

}  // namespace lv::terminal
