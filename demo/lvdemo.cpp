#include "demo/lvdemo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_text.h"

namespace lv::demo {

namespace {

// PC text attributes (background * 16 + foreground).
constexpr std::uint8_t kBackgroundAttr = 31;  // bright white on blue
constexpr std::uint8_t kBoxAttr = 63;         // bright white on cyan
constexpr std::uint8_t kShadowAttr = 7;       // grey on black

constexpr int kLineCount = 7;
constexpr int kTop = 10;             // T: the row of the top border
constexpr int kHeight = kLineCount;  // H: the bottom border stands on row T + H
constexpr int kMinInnerWidth = 15;
// The widest title that still lets the box and its shadow fit in columns 1..80.
constexpr std::size_t kMaxTitleLength = 66;

constexpr int kMessageCount = 120;

using namespace dos_text::box;

int Length(const std::string& text) { return static_cast<int>(text.size()); }

// The whole number a text starts with, held in 16 bits: leading blanks skipped, an optional
// minus sign, then digits up to the first other character (blanks among them skipped); 0 when
// there are no digits. Only the low 16 bits of a longer number count.
std::int16_t LeadingWholeNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '-') {
    negative = true;
    ++i;
  }
  std::uint16_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

class Banner {
 public:
  Banner(Machine& machine, const std::string& command_tail) : machine_(machine) {
    const std::size_t start = command_tail.find_first_not_of(" \t");
    tail_ = start == std::string::npos ? std::string() : command_tail.substr(start);
    upper_tail_ = dos_text::AsciiUpper(tail_);
  }

  [[noreturn]] void Run() {
    machine_.ClearScreen();
    const std::string blank_row(kScreenColumns, ' ');
    for (int row = 1; row <= kScreenRows; ++row)
      machine_.PutText(row, 1, blank_row, kBackgroundAttr);

    TakeTitleFromTail();
    ComputeGeometry();
    SaveArea();
    DrawBox();
    WriteLines();

    // The cursor goes just after "Press Enter" (with the default lines); what is typed is
    // discarded, and typing stops at the end of the row so nothing scrolls the screen.
    machine_.MoveCursor(kTop + kHeight, Length(lines_[6]) + left_ + 5);
    machine_.ReadLine({}, /*keep_in_row=*/true);

    machine_.MoveCursor(kScreenRows, 1);
    RestoreArea();
    machine_.EndProgram(0);
  }

 private:
  // "/0" followed by text replaces the title: the text up to the next "/" or the end of the
  // tail, trailing blanks removed. The options are found in the upper-cased tail, the text is
  // taken as typed.
  void TakeTitleFromTail() {
    const std::size_t p = upper_tail_.find("/0");
    if (p == std::string::npos) return;
    std::size_t q = upper_tail_.find('/', p + 2);
    if (q == std::string::npos) q = tail_.size();
    std::string title = tail_.substr(p + 2, q - (p + 2));
    title.erase(title.find_last_not_of(' ') + 1);

    // "~~n" with n in 1..120 selects message n as the title instead.
    const std::size_t marker = title.find("~~");
    if (marker != std::string::npos) {
      const int n = LeadingWholeNumber(title.substr(marker + 2));
      if (n >= 1 && n <= kMessageCount) title = messages_[static_cast<std::size_t>(n - 1)];
    }

    // A longer title would push the box and its shadow past the screen's edges.
    if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
    lines_[0] = title;
  }

  void ComputeGeometry() {
    const int m = std::max({Length(lines_[0]), Length(lines_[2]), Length(lines_[3])});
    width_ = std::max(m + 10, kMinInnerWidth);
    left_ = dos_text::MessageBoxLeft(m);
  }

  // The saved area: rows T to T + H + 2, columns L to L + W + 2.
  int SaveBottom() const { return kTop + kHeight + 2; }
  int SaveRight() const { return left_ + width_ + 2; }

  void SaveArea() {
    for (int row = kTop; row <= SaveBottom(); ++row) {
      for (int column = left_; column <= SaveRight(); ++column) {
        saved_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            machine_.CellCharacter(row, column);
      }
    }
  }

  // Only the characters were saved: they come back in the background attribute.
  void RestoreArea() {
    for (int row = kTop; row <= SaveBottom(); ++row) {
      for (int column = left_; column <= SaveRight(); ++column) {
        const auto code = saved_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        machine_.PutText(row, column, std::string(1, static_cast<char>(code)), kBackgroundAttr);
      }
    }
  }

  void Shadow(int row, int column) { machine_.PutText(row, column, " ", kShadowAttr); }

  void DrawBox() {
    const std::string rule(static_cast<std::size_t>(width_), kHorizontal);
    const std::string inner(static_cast<std::size_t>(width_), ' ');
    const int shadow_column = left_ + width_ + 2;

    machine_.PutText(kTop, left_, kTopLeft + rule + kTopRight, kBoxAttr);
    for (int i = 1; i <= kHeight; ++i) {
      machine_.PutText(kTop + i, left_, kVertical + inner + kVertical, kBoxAttr);
      Shadow(kTop + i, shadow_column);
    }
    // The bottom border takes the place of the seventh inner row.
    machine_.PutText(kTop + kHeight, left_, kBottomLeft + rule + kBottomRight, kBoxAttr);
    Shadow(kTop + kHeight, shadow_column);
    for (int i = 1; i <= width_ + 2; ++i) Shadow(kTop + kHeight + 1, left_ + i);
  }

  // Lines 1 to 4 are centred by their own length; lines 5 to 7 start flush with line 4.
  void WriteLines() {
    int column = left_;
    for (int k = 1; k <= kLineCount; ++k) {
      const std::string& line = lines_[static_cast<std::size_t>(k - 1)];
      if (k <= 4) column = (width_ - Length(line)) / 2 + left_;
      if (!line.empty()) machine_.PutText(kTop + k, column, line, kBoxAttr);
    }
  }

  Machine& machine_;
  std::string tail_;
  std::string upper_tail_;
  std::array<std::string, kLineCount> lines_ = {
      "Orvandel Lumavero Simulations Demo",
      "---------------------------------",
      "This demo illustrates the Lumavero Simulations",
      "Module. This module is an add-on for your current",
      "Lumavero Data Analysis program.",
      " ",
      "Press Enter",
  };
  // Texts a title can name with "~~n"; nothing fills them, so every one is empty.
  std::array<std::string, kMessageCount> messages_{};
  // Character codes of the screen, by row 0..25 and column 0..80.
  std::array<std::array<std::uint16_t, kScreenColumns + 1>, kScreenRows + 1> saved_{};
  int width_ = 0;  // W: the inner width of the box
  int left_ = 0;   // L: the column of the left border
};

}  // namespace

void RunLvDemo(Machine& machine, const std::string& command_tail) {
  Banner banner(machine, command_tail);
  banner.Run();
}

}  // namespace lv::demo
