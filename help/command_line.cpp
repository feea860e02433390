/*
 * Turns a command tail into a file name and a pair of colours. The tail is split into words and
 * the first switch divides them: the words before it become the file name, and the number in or
 * after it is checked and split into colours. Unusable input raises no error but leaves the
 * defaults.
 */
#include "help/command_line.h"

#include <optional>
#include <vector>

namespace lv::help {
namespace {

constexpr int kLargestAttribute = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// True for empty text, which is how IsSwitch accepts a lone "/" as the first word; AttributeValue
// has to rule out empty text itself.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsSwitch(std::string_view word, bool first_word) {
  if (word.empty() || word[0] != '/') return false;
  return !first_word || AllDigits(word.substr(1));
}

// The attribute written as digits, if it is one a PC could have.
std::optional<int> AttributeValue(std::string_view text) {
  if (text.empty() || !AllDigits(text)) return std::nullopt;
  int value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never passes 2559 and a long run of digits cannot
    // overflow.
    if (value > kLargestAttribute) return std::nullopt;
  }
  return value;
}

ui::ColourPair ColoursOf(int attribute) {
  // 31 is 0x1F, foreground 15 on background 1; 159 (0x9F) gives the same pair, since the mask
  // drops bit 7.
  return ui::ColourPair{.foreground = attribute & 0x0F, .background = (attribute >> 4) & 0x07};
}

}  // namespace

HelpRequest ParseHelpCommandLine(std::string_view tail) {
  const std::vector<std::string_view> words = Words(tail);
  std::size_t s = 0;
  while (s < words.size() && !IsSwitch(words[s], s == 0)) ++s;

  HelpRequest request;
  if (s > 0) {
    request.file.clear();
    // Rejoined with single blanks, so a run of blanks or tabs inside a name shrinks to one.
    for (std::size_t i = 0; i < s; ++i) {
      if (i > 0) request.file += ' ';
      request.file += words[i];
    }
  }

  std::string_view number;
  if (s < words.size()) {
    number = words[s].substr(1);
    if (number.empty() && s + 1 < words.size()) number = words[s + 1];
  }
  ui::ColourPair colours = ColoursOf(AttributeValue(number).value_or(kDefaultAttribute));
  if (colours.foreground == colours.background) colours = ColoursOf(kDefaultAttribute);
  request.colours = colours;
  return request;
}

}  // namespace lv::help
