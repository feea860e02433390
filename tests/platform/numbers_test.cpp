/*
 * Pins down how numbers become text, how text becomes numbers, how values are rounded, and which
 * random draws follow from a seed. Most tests run a table of inputs and expected results through
 * one function and name the failing input. Rounding halves to the even neighbour shows both in the
 * direct rounding checks and in the patterned output. The random tests compare generators draw by
 * draw, so a change to the algorithm or to the number of draws per call shows up here.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/errors.h"

namespace lv {
namespace {

TEST(NumberText, WholeNumbersHaveASignPosition) {
  EXPECT_EQ(NumberText(5), " 5");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(0), " 0");
  // The smallest values of a type have no positive counterpart in it, so negating them in the same
  // type before taking the digits would fail.
  EXPECT_EQ(NumberText(static_cast<std::int16_t>(-32768)), "-32768");
  EXPECT_EQ(NumberText(std::numeric_limits<long long>::min()), "-9223372036854775808");
  // Digits gives neither the leading blank nor the minus sign: -120 becomes "120".
  EXPECT_EQ(Digits(7), "7");
  EXPECT_EQ(Digits(-120), "120");
}

TEST(NumberText, SinglePrecision) {
  struct Case {
    float value;
    const char* text;
  };
  // Trailing zeros and the 0 before the point are dropped. The values around 1234567.5 are exact
  // in a float: the whole part needs 21 of its 24 bits, which leaves three for eighths, so they
  // really test the rounding of the seventh digit.
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {100.0f, " 100"},
      {12.47f, " 12.47"},
      {-3.0f, "-3"},
      {0.1f, " .1"},
      {3.14159f, " 3.14159"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      // 7 significant digits, correctly rounded from the float's own value.
      {1234567.375f, " 1234567"},
      {1234567.5f, " 1234568"},
      {1234567.625f, " 1234568"},
      {9999999.0f, " 9999999"},
      {123.456789f, " 123.4568"},
      // Exponent form: from 1E7 up, and below when more than 7 decimals would be needed.
      {1e7f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {-2.5e20f, "-2.5E+20"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {0.001f, " .001"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {1.5e-8f, " 1.5E-08"},
      {-1.5e-8f, "-1.5E-08"},
      {0.0001234567f, " 1.234567E-04"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(ReadNumber, TakesTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number, and text without one
  // gives 0. D works as an exponent letter like E, so "2d-1" is 0.2, and an exponent without
  // digits is ignored, so "12e" is 12. A comma ends the number.
  const Case cases[] = {
      {"12abc", 12},  {" -3.5e2x", -350}, {"", 0},        {".", 0},       {"1,5", 1},
      {"+7", 7},      {"-.5", -0.5},      {"1.5.3", 1.5}, {"2D3", 2000},  {"2d-1", 0.2},
      {"12e", 12},    {"3e+", 3},         {"abc", 0},     {"  \t42", 42}, {"-", 0},
      {"10,2.2", 10}, {"0007", 7},        {"5.", 5},      {"1e-400", 0},  {"4 5", 4},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
  // Compared exactly, because EXPECT_DOUBLE_EQ would also accept the largest finite double as
  // equal to infinity.
  EXPECT_EQ(ReadNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(FormatNumber, Patterns) {
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // The number is rounded to the pattern's decimals first and then fitted, so 99.999 becomes
  // 100.00 and is too wide for "##.##". A minus sign takes one of the positions but is dropped
  // when the result rounds to zero, as for -0.001. 3.25 gives 3.2, the even neighbour. Characters
  // around the pattern are copied, so in "%1000%" the first sign marks the overflow and the last
  // is the pattern's own.
  const Case cases[] = {
      {"###%", 95, " 95%"},
      {"##.##", 0.57, " 0.57"},
      {"##.##", 0.57f, " 0.57"},
      {"#######.##", 12.5, "     12.50"},
      {"####.###", 12.345, "  12.345"},
      {"###", 0, "  0"},
      {"##.##", -0.5, "-0.50"},
      {"###", -12, "-12"},
      {"##.##", 0.576, " 0.58"},
      {"###", 2.4, "  2"},
      {"###", 3.5, "  4"},
      {".##", 0.5, ".50"},   // no room for the 0
      {"#.#", -0.5, "-.5"},  // the sign takes the only position
      {"##.##", -0.001, " 0.00"},
      {"Mean ##.#!", 3.25, "Mean  3.2!"},
      {"###.", 12.4, " 12."},
      // Too wide: "%" and the number in full.
      {"###", 12345, "%12345"},
      {"###%", 1000, "%1000%"},
      {"###", -123, "%-123"},
      {"##.##", 99.999, "%100.00"},
      {".##", -0.5, "%-0.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.pattern, c.value), c.text)
        << "pattern \"" << c.pattern << "\" value " << c.value;
  }
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  // Near 1e15 doubles are 0.125 apart, so 1e15 + 0.5 is held exactly and is a true half.
  const double cases[][2] = {{0.5, 0},  {1.5, 2},  {2.5, 2},    {-1.5, -2}, {-2.5, -2},
                             {0.49, 0}, {0.51, 1}, {-0.51, -1}, {7, 7},     {1e15 + 0.5, 1e15}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << "value " << c[0];
  // -0.0 compares equal to 0.0, so this line cannot see the sign; the signbit check after it does.
  EXPECT_EQ(RoundHalfEven(-0.5), 0.0);
  EXPECT_TRUE(std::signbit(RoundHalfEven(-0.5)));
}

// Takes a plain function pointer, so the lambdas passed to it cannot capture anything.
int ErrorOf(void (*action)()) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

TEST(Rounding, IntegerConversionsOverflowWithError6) {
  EXPECT_EQ(ToInt16(32767.4), 32767);
  // The range is checked after rounding: -32768.5 goes to the even -32768 and fits, while 32767.5
  // goes to 32768 and overflows.
  EXPECT_EQ(ToInt16(-32768.5), -32768);
  EXPECT_EQ(ToInt16(2.5), 2);
  EXPECT_EQ(ToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(ToInt32(-3.5), -4);
  EXPECT_EQ(ErrorOf([] { ToInt16(32767.5); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt16(-32769); }), kOverflow);
  // NaN fails each ordered comparison, so a range check written as "too small or too large" would
  // let it through.
  EXPECT_EQ(ErrorOf([] { ToInt16(std::nan("")); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt32(2147483647.5); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt32(-std::numeric_limits<double>::infinity()); }), kOverflow);
}

TEST(Random, KnownSequenceForASeed) {
  Random random(0);
  EXPECT_EQ(random.NextBits(), 0xdec9045du);
  EXPECT_EQ(random.NextBits(), 0x9a089d75u);
  EXPECT_EQ(random.NextBits(), 0xab77d362u);
  // Seeding a generator that has already been used starts the new seed's sequence from its
  // beginning.
  random.Seed(12345);
  EXPECT_EQ(random.NextBits(), 0x89f4befdu);
  EXPECT_EQ(random.NextBits(), 0x94e95a78u);
}

TEST(Random, DeterministicPerSeedAndCountsDraws) {
  Random a(77);
  Random b(77);
  Random c(78);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t x = a.NextBits();
    EXPECT_EQ(x, b.NextBits());
    differs |= x != c.NextBits();
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.Draws(), 100u);
  // A Uniform uses exactly one draw, so both kinds of call advance the count alike.
  a.Uniform();
  EXPECT_EQ(a.Draws(), 101u);
  // Seeding sets the count back to 0 and restores the whole state, as the comparison with a fresh
  // generator confirms.
  a.Seed(77);
  EXPECT_EQ(a.Draws(), 0u);
  Random fresh(77);
  EXPECT_EQ(a.NextBits(), fresh.NextBits());
}

TEST(Random, ADrawChosenAheadComesNext) {
  for (std::uint32_t bits : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0xDEC9045Du, 0x12345678u}) {
    Random random = Random::Drawing(bits);
    EXPECT_EQ(random.Draws(), 0u);
    EXPECT_EQ(random.NextBits(), bits) << bits;
    // Both calls advance the same generator. The order in which they are evaluated does not matter
    // for an inequality.
    EXPECT_NE(random.NextBits(), random.NextBits()) << "the generator goes on: " << bits;
  }
  EXPECT_EQ(Random::Drawing(0).Uniform(), 0.0f);
  EXPECT_EQ(Random::Drawing(0x80000000u).Uniform(), 0.5f);
  // The largest draw must stay below 1. Dividing it by 2^32 and rounding to float would give 1.0;
  // the expected value is 1 - 2^-24, the largest float below 1.
  EXPECT_EQ(Random::Drawing(0xFFFFFFFFu).Uniform(), 1.0f - 1.0f / 16777216.0f);
}

TEST(Random, AStateGivesItsOwnSequence) {
  Random a = Random::AtState({1, 2, 3, 4});
  Random b = Random::AtState({1, 2, 3, 4});
  Random c = Random::AtState({1, 2, 3, 5});
  bool differs = false;
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t x = a.NextBits();
    EXPECT_EQ(x, b.NextBits());
    // The states differ in their last word only, and one differing draw among the 20 is enough.
    differs |= x != c.NextBits();
  }
  EXPECT_TRUE(differs);
}

TEST(Random, UniformStaysInTheUnitInterval) {
  Random random(2024);
  std::set<float> seen;
  double sum = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const float u = random.Uniform();
    // ASSERT ends the test at the first value out of range, instead of reporting up to 20,000
    // failures.
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    sum += u;
    seen.insert(u);
  }
  // The mean of 20,000 uniform draws has a standard error of about 0.002, so 0.01 leaves some five
  // times that. The seed is fixed, so the result does not change from run to run.
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  // Some repeats are expected, since a float below 1 has limited precision; far more than that
  // would point to a short cycle or lost bits.
  EXPECT_GT(seen.size(), 19000u);
}

}  // namespace
}  // namespace lv
