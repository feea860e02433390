// Random variates, all drawn from the machine's one uniform generator.
//
// All arithmetic is single precision. Running sums live in a float and are rounded to float after
// every addition, in the order in which the uniforms are drawn, so a given generator state always
// yields the same values. None of these keeps state of its own: each call advances the machine's
// generator by the number of uniforms it draws (1 for Uniform01, UniformVariate,
// ExponentialVariate and UniformIndex; 12 for StandardNormal12 and NormalVariate; k for
// StandardNormalSum).
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace lv::sim {

// The pick list of distributions that the data-set generator and the central-limit series
// offer, in their order: 1 normal, 2 uniform, 3 exponential. The second line's spelling is the
// one users have always seen on the screen.
inline const std::vector<std::string> kDistributionNames = {
    "Normal Distribution", "Uniform Distribuion", "Exponential Distribution"};

// The next uniform value u, 0 <= u < 1.
float Uniform01(Machine& machine);

// (u1 + ... + u12) - 6: mean 0, variance 1, within [-6, 6).
float StandardNormal12(Machine& machine);

// (u1 + ... + uk - k/2) / sqrt(k/12): mean 0, variance 1. Draws k uniforms (none when k <= 0,
// which gives a meaningless value; callers pass a positive count).
float StandardNormalSum(Machine& machine, int k);

// mean + sd * StandardNormal12. No check on sd: a negative sd mirrors the spread.
float NormalVariate(Machine& machine, float mean, float sd);

// min + u * (max - min): in [min, max) when min < max, in (max, min] when min > max.
float UniformVariate(Machine& machine, float min, float max);

// Whether every value these parameters can give is a finite single: a mean and standard
// deviation with |mean| + 6 |sd| within the single range, a minimum and maximum whose difference
// is. Parameters outside it would give infinities or NaN where a number is expected.
bool NormalVariateStaysFinite(float mean, float sd);
bool UniformVariateStaysFinite(float min, float max);

// -ln(u), mean 1, never negative. The generator can return exactly 0; that draw is taken as the
// smallest positive uniform step, 2^-24, so the result stays finite (at most about 16.64).
float ExponentialVariate(Machine& machine);

// A member index 0 .. count - 1, every one equally likely, from one uniform (count >= 1).
int UniformIndex(Machine& machine, int count);

// x rounded to d decimal places, of which only the integer part (floor) of d counts. The scaled
// magnitude |x| * 10^floor(d) goes through a signed 32-bit integer, halves to the even neighbour.
// When that product does not fit (2^31 or more, or not a number), x is returned unchanged: a
// single-precision value that large has no decimals left to round. A negative d rounds to tens,
// hundreds and so on; when 10^floor(d) underflows to 0 the result is 0. A zero result is always +0.
float RoundToDecimals(float x, float d);

}  // namespace lv::sim
