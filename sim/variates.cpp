#include "sim/variates.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/numbers.h"

namespace lv::sim {

namespace {

// The smallest positive value the generator produces (24 random bits).
constexpr float kSmallestUniform = 1.0f / 16777216.0f;
// The first magnitude that no longer fits a signed 32-bit integer.
constexpr float kInt32Limit = 2147483648.0f;

// Sum of `count` uniforms, rounded to single precision after every addition, in draw order.
float SumOfUniforms(Machine& machine, int count) {
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float u = Uniform01(machine);
    sum = u + sum;
  }
  return sum;
}

}  // namespace

float Uniform01(Machine& machine) { return machine.Uniform(); }

float StandardNormal12(Machine& machine) { return SumOfUniforms(machine, 12) - 6.0f; }

float StandardNormalSum(Machine& machine, int k) {
  const float sum = SumOfUniforms(machine, k);
  const float count = static_cast<float>(k);
  return (sum - count / 2.0f) / std::sqrt(count / 12.0f);
}

float NormalVariate(Machine& machine, float mean, float sd) {
  const float z = StandardNormal12(machine);
  return mean + sd * z;
}

float UniformVariate(Machine& machine, float min, float max) {
  const float u = Uniform01(machine);
  return min + u * (max - min);
}

namespace {
// The largest magnitude a variate's exact value may reach, in double: the single range less a
// margin for the rounding of the single-precision steps that compute it.
constexpr double kFiniteReach = std::numeric_limits<float>::max() * (1.0 - 1e-6);
}  // namespace

bool NormalVariateStaysFinite(float mean, float sd) {
  // StandardNormal12 lies within [-6, 6).
  const double reach =
      std::fabs(static_cast<double>(mean)) + 6.0 * std::fabs(static_cast<double>(sd));
  return reach <= kFiniteReach;
}

bool UniformVariateStaysFinite(float min, float max) {
  // min + u (max - min) lies between min and max once the difference itself is finite.
  const double span = static_cast<double>(max) - static_cast<double>(min);
  return std::fabs(span) <= kFiniteReach;
}

float ExponentialVariate(Machine& machine) {
  float u = Uniform01(machine);
  if (u <= 0.0f) u = kSmallestUniform;
  return -std::log(u);
}

int UniformIndex(Machine& machine, int count) {
  const float u = Uniform01(machine);
  const int index = static_cast<int>(u * static_cast<float>(count));
  // u * count can round up to count itself in single precision for large counts.
  return index < count ? index : count - 1;
}

float RoundToDecimals(float x, float d) {
  // The powers that occur (data-set generation asks for two decimals) come from a table.
  static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float whole_d = std::floor(d);
  const float p = whole_d >= 0.0f && whole_d <= 10.0f ? kPowers[static_cast<int>(whole_d)]
                                                      : std::pow(10.0f, whole_d);
  // A power so small that it vanishes (d far below 0) rounds every value to 0.
  if (p == 0.0f) return 0.0f;
  const float scaled = std::fabs(x) * p;
  // Also catches NaN, and 0 * inf when floor(d) is so large that p overflows.
  if (!(scaled < kInt32Limit)) return x;
  const auto y = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(scaled)));
  const float r = static_cast<float>(y) / p;
  if (r == 0.0f) return 0.0f;
  return x < 0.0f ? -r : r;
}

}  // namespace lv::sim
