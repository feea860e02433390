// Numbers as the programs print and read them, rounding, and the random generator.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv {

// Rounds to the nearest whole number, halves to the even neighbour.
// (nearbyint follows the rounding mode, round-to-nearest-even unless someone changed it, and
// raises no inexact exception, unlike rint.) Inline: data-set generation rounds every value.
inline double RoundHalfEven(double value) { return std::nearbyint(value); }
// The same, as a 16-bit or 32-bit integer; error 6 (overflow) when out of range.
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);

// The exponent of a number text: "E+07", "E-45" (at least two digits).
std::string ExponentText(int exponent);

// The text of a whole number: a blank (or "-" when negative), then its digits.
std::string NumberText(long long value);
inline std::string NumberText(int value) { return NumberText(static_cast<long long>(value)); }
inline std::string NumberText(std::int16_t value) {
  return NumberText(static_cast<long long>(value));
}
// The text of a single-precision number: the same sign position, then at most 7 significant
// digits, no trailing zeros after the point, no trailing point, no 0 before the point when the
// magnitude is below 1 (0.5 gives " .5"). The digits are the float's exact value correctly
// rounded. Magnitudes from 1E7 up, and small ones that would need more than 7 digits after the
// point, take the exponent form " 1.234568E+07", "-1.5E-08" (at least two exponent digits).
// Negative zero is " 0".
std::string NumberText(float value);
// Digits of a whole number without the sign blank ("7" for 7).
std::string Digits(long long value);

// The leading number of a text: blanks skipped, an optional sign, digits with at most one
// point, an optional exponent (E or D, with an optional sign); 0 when the text does not begin
// with a number. Reading stops at the first character that cannot continue the number
// ("1,5" gives 1); values beyond the double range give an infinity or 0.
double ReadNumber(std::string_view text);

// Formatted output: a pattern of "#" with at most one "." writes the number rounded to as many
// decimals as there are "#" after the point, right-aligned in the positions before it, with a 0
// before the point when the whole part is 0 and there is room; other characters of the pattern
// stand as they are ("###%"). The rounding is to nearest from the exact binary value, exact
// halves to even; a "-" takes one of the positions, and a value that rounds to zero shows no
// sign. A number too wide for its positions is written in full (with its 0 before the point)
// after a "%": FormatNumber("###", 12345) is "%12345".
std::string FormatNumber(std::string_view pattern, double value);

// The random generator: xoshiro128**, seeded through SplitMix64. Uniform() gives a float in
// [0, 1) made of 24 random bits.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { Seed(seed); }
  void Seed(std::uint64_t seed);
  // The generator at a chosen state, no draws counted. Pre: the state is not all zero.
  static Random AtState(const std::array<std::uint32_t, 4>& state);
  // A generator whose next NextBits() gives `bits`: a rare draw (an exact 0, one half) made at
  // once instead of searched for among millions.
  static Random Drawing(std::uint32_t next_bits);
  // Inline: the simulations and data-set generation draw millions of values.
  std::uint32_t NextBits() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    ++draws_;
    return result;
  }
  float Uniform() { return static_cast<float>(NextBits() >> 8) * (1.0f / 16777216.0f); }
  // How many values have been drawn since the last Seed (for tests).
  std::uint64_t Draws() const { return draws_; }

 private:
  static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  std::uint32_t s_[4] = {};
  std::uint64_t draws_ = 0;
};

}  // namespace lv
