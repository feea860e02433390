// The prompt and message windows: small centred boxes on rows 10..17 for questions and notices.
#include <cmath>
#include <string>

#include "platform/dos_text.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "ui/toolkit.h"

namespace lv::ui {
namespace {

// Both windows: top border on row 10, five inner rows, shadow on row 17.
constexpr int kWindowTop = 10;
constexpr int kWindowRows = 5;
constexpr int kFirstLineRow = 12;
constexpr int kSecondLineRow = 13;
constexpr int kFieldRow = 14;
constexpr int kMinInputWidth = 20;
constexpr int kMinMessageWidth = 15;

int LongerLength(const std::string& a, const std::string& b) {
  return static_cast<int>(a.size() > b.size() ? a.size() : b.size());
}

// The column at which a text of `length` starts, centred in `width` columns from `left`; a
// half is rounded to the even column.
int CentredColumn(int left, int width, int length) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(width - length) / 2.0 + left));
}

// Clears NoWait however the window ends, so an error in a notice cannot leave the next message
// window without its wait.
class NoWaitScope {
 public:
  explicit NoWaitScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~NoWaitScope() { flag_ = false; }
  NoWaitScope(const NoWaitScope&) = delete;
  NoWaitScope& operator=(const NoWaitScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

InputOutcome Toolkit::InputWindow(InputArgs& args) {
  title_in_progress_ = args.WinTitle;
  SetPair(settings_.Colours.WindowPair);

  int w = LongerLength(args.WinTitle, args.WinPrompt);
  if (w < kMinInputWidth) w = kMinInputWidth;
  if (w < args.FieldWidth) w = args.FieldWidth + 2;
  if (args.FieldWidth == 0) args.FieldWidth = w - 6;
  // Rounded down, also when a window too wide for the screen puts it left of column 1.
  const int left = static_cast<int>(std::floor((kScreenColumns - w - 10.0) / 2.0));
  const int width = w + 8;

  DrawShadowBox(kWindowTop, kWindowRows, left, width);
  CentreText(args.WinTitle, kFirstLineRow, left, width, Centring::kPrompt);
  CentreText(args.WinPrompt, kSecondLineRow, left, width, Centring::kPrompt);

  const int field_column = CentredColumn(left, width, args.FieldWidth);
  machine_.MoveCursor(kFieldRow, field_column);
  SetPair(kFieldPair);
  Put(std::string(static_cast<std::size_t>(args.FieldWidth > 0 ? args.FieldWidth : 0), ' '));
  machine_.MoveCursor(kFieldRow, field_column, true);
  const EditOutcome edited = EditLine("", args.FieldWidth);

  InputOutcome outcome{.InputResult = edited.text, .ResultCode = edited.ResultCode};
  if (outcome.ResultCode == EditResult::kCancelled) outcome.InputResult.clear();
  ClearArea();
  title_in_progress_.clear();
  return outcome;
}

bool Toolkit::MessageWindow(const std::string& WinTitle, const std::string& WinPrompt) {
  title_in_progress_ = WinTitle;
  const int w = LongerLength(WinTitle, WinPrompt);
  SetPair(settings_.Colours.WindowPair);
  // Whole-number division (towards zero), where the input window rounds down.
  const int left = dos_text::MessageBoxLeft(w);
  int width = w + 10;
  if (width < kMinMessageWidth) width = kMinMessageWidth;

  DrawShadowBox(kWindowTop, kWindowRows, left, width);
  CentreText(WinTitle, kFirstLineRow, left, width, Centring::kPrompt);
  if (!WinPrompt.empty()) CentreText(WinPrompt, kSecondLineRow, left, width, Centring::kPrompt);

  bool closed_by_esc = false;
  if (!NoWait) {
    const int length = static_cast<int>(kPressEnterText.size());
    machine_.MoveCursor(kFieldRow, CentredColumn(left, width, length));
    Put(kPressEnterText);
    closed_by_esc = ReadKey() == keys::kEsc;
    ClearArea();
  }
  title_in_progress_.clear();
  return closed_by_esc;
}

void Toolkit::ShowMessage(const std::string& WinTitle, const std::string& WinPrompt) {
  NoWaitScope no_wait(NoWait);
  MessageWindow(WinTitle, WinPrompt);
}

}  // namespace lv::ui
