#include "platform/numbers.h"

#include <locale.h>
#include <stdlib.h>
#include <algorithm>
#include <charconv>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/errors.h"

namespace lv {

namespace {

// Single precision shows at most this many significant digits.
constexpr int kFloatDigits = 7;
// From this magnitude on, a single-precision number takes the exponent form.
constexpr int kFixedExponentLimit = 7;

std::string SignText(bool negative) { return negative ? "-" : " "; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale, made once: the decimal point of number texts is always ".".
locale_t CLocale() {
  static const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return kCLocale;
}

// The value of digits with at most one point and an exponent ("12.5e-3"), correctly rounded:
// too large a number is infinity, too small a one 0 or the nearest subnormal.
double DecimalValue(const std::string& number) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // Where the library has it, from_chars: several times faster than strtod (reading a
  // database's records is mostly this), and it knows no locale. Out of range it gives no value:
  // strtod tells overflow from underflow below.
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc::result_out_of_range) return value;
#endif
  // In the C locale whatever the process's locale is. Too large a number comes back as
  // HUGE_VAL and too small a one as 0 or the nearest subnormal, both with ERANGE.
  errno = 0;
  const double read = strtod_l(number.c_str(), nullptr, CLocale());
  return errno == ERANGE && read > 1.0 ? std::numeric_limits<double>::infinity() : read;
}

}  // namespace

// "E+07", "E-45": at least two exponent digits.
std::string ExponentText(int exponent) {
  std::string digits = Digits(exponent < 0 ? -exponent : exponent);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return std::string("E") + (exponent < 0 ? "-" : "+") + digits;
}

std::int16_t ToInt16(double value) {
  const double whole = RoundHalfEven(value);
  // Written so that NaN fails the test too.
  if (!(whole >= std::numeric_limits<std::int16_t>::min() &&
        whole <= std::numeric_limits<std::int16_t>::max())) {
    throw RuntimeError(kOverflow);
  }
  return static_cast<std::int16_t>(whole);
}

std::int32_t ToInt32(double value) {
  const double whole = RoundHalfEven(value);
  if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max())) {
    throw RuntimeError(kOverflow);
  }
  return static_cast<std::int32_t>(whole);
}

std::string Digits(long long value) {
  // Through the unsigned magnitude, so the most negative value has digits too.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return text;
}

std::string NumberText(long long value) { return SignText(value < 0) + Digits(value); }

std::string NumberText(float value) {
  if (std::isnan(value)) return " NaN";
  const bool negative = std::signbit(value) && value != 0.0f;  // -0 shows as " 0"
  if (std::isinf(value)) return SignText(negative) + "INF";
  if (value == 0.0f) return " 0";

  // The float's exact value, correctly rounded to 7 significant digits: "d.dddddde+XX".
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kFloatDigits - 1,
                std::fabs(static_cast<double>(value)));
  const std::string scientific = buffer;
  const std::size_t e_pos = scientific.find('e');
  const int exponent = std::stoi(scientific.substr(e_pos + 1));
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, e_pos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int digit_count = static_cast<int>(digits.size());

  // Digits the fixed form needs after the point.
  const int decimals = digit_count - 1 - exponent;
  std::string body;
  if (exponent < kFixedExponentLimit && decimals <= kFloatDigits) {
    if (exponent < 0) {
      body = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (decimals <= 0) {
      body = digits + std::string(static_cast<std::size_t>(-decimals), '0');
    } else {
      const auto whole = static_cast<std::size_t>(exponent + 1);
      body = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    body = digits.substr(0, 1);
    if (digit_count > 1) body += "." + digits.substr(1);
    body += ExponentText(exponent);
  }
  return SignText(negative) + body;
}

double ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // The mantissa, gathered without its sign; the exponent letter D is read as E.
  std::string number;
  bool seen_point = false;
  bool seen_digit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      seen_digit = true;
      number += c;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      number += c;
    } else {
      break;
    }
  }
  if (!seen_digit) return 0.0;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent_text;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_text += text[j++];
    const std::size_t first_digit = j;
    while (j < text.size() && IsDigit(text[j])) exponent_text += text[j++];
    // A letter without exponent digits is not part of the number ("12e" reads as 12).
    if (j > first_digit) number += "e" + exponent_text;
  }

  const double value = DecimalValue(number);
  return negative ? -value : value;
}

std::string FormatNumber(std::string_view pattern, double value) {
  // The field: the first "#" with the "#"s and the one "." around it; the rest is literal.
  const std::size_t first_hash = pattern.find('#');
  if (first_hash == std::string_view::npos) return std::string(pattern);
  std::size_t begin = first_hash;
  bool point = false;
  if (begin > 0 && pattern[begin - 1] == '.') {
    --begin;
    point = true;
  }
  std::size_t end = first_hash;
  int whole_positions = 0;
  int decimals = 0;
  for (; end < pattern.size(); ++end) {
    if (pattern[end] == '#') {
      (point ? decimals : whole_positions)++;
    } else if (pattern[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const std::string prefix(pattern.substr(0, begin));
  const std::string suffix(pattern.substr(end));

  if (!std::isfinite(value)) return prefix + "%" + NumberText(static_cast<float>(value)) + suffix;

  // Rounded from the exact binary value; exact halves go to the even neighbour.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
  std::string digits = buffer;
  const std::size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  // A point with no "#" after it still stands ("###." writes "12.").
  const std::string fraction = dot != std::string::npos ? digits.substr(dot) : point ? "." : "";
  // A value that rounds to zero shows no minus sign.
  const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
  const std::string sign = negative ? "-" : "";

  // The 0 before the point stands only when there is room for it.
  if (whole == "0" && decimals > 0) {
    const bool room = static_cast<int>(sign.size()) + 1 <= whole_positions;
    if (!room) whole.clear();
  }
  std::string number = sign + whole + fraction;
  if (static_cast<int>(sign.size() + whole.size()) > whole_positions) {
    // Too wide: the number in full, with its 0 before the point, marked by "%".
    if (whole.empty()) number = sign + "0" + fraction;
    return prefix + "%" + number + suffix;
  }
  const auto pad = static_cast<std::size_t>(whole_positions) - sign.size() - whole.size();
  return prefix + std::string(pad, ' ') + number + suffix;
}

void Random::Seed(std::uint64_t seed) {
  // SplitMix64 spreads any seed, 0 included, over the whole state.
  auto split_mix = [&seed] {
    seed += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  };
  const std::uint64_t a = split_mix();
  const std::uint64_t b = split_mix();
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
  // The generator must never start from the all-zero state.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
  draws_ = 0;
}

Random Random::AtState(const std::array<std::uint32_t, 4>& state) {
  Random random;
  for (std::size_t i = 0; i < state.size(); ++i) random.s_[i] = state[i];
  random.draws_ = 0;
  return random;
}

Random Random::Drawing(std::uint32_t next_bits) {
  // NextBits gives rotl(s1 * 5, 7) * 9 of the state before it; each step can be undone: 9 and 5
  // are odd, so they have inverses modulo 2^32.
  constexpr std::uint32_t kInverseOf9 = 0x38E38E39;
  constexpr std::uint32_t kInverseOf5 = 0xCCCCCCCD;
  static_assert(kInverseOf9 * 9u == 1u && kInverseOf5 * 5u == 1u);
  const std::uint32_t rotated = next_bits * kInverseOf9;
  const std::uint32_t s1 = ((rotated >> 7) | (rotated << 25)) * kInverseOf5;
  // The other words only shape the draws after it; none is zero, so neither is the state.
  return AtState({0x9E3779B9u, s1, 0x7F4A7C15u, 0x85EBCA6Bu});
}

}  // namespace lv
