// The prompt and message windows: small centred boxes on rows 10..17 for questions and notices.
#include <cmath>
#include <string>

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
constexpr float kMinInputWidth = 20;
constexpr int kMinMessageWidth = 15;

int Whole(double value) { return ToInt16(value); }

float LongerLength(const std::string& a, const std::string& b) {
  return static_cast<float>(a.size() > b.size() ? a.size() : b.size());
}

// Clears NoWait however the window ends, so an error in a notice cannot leave the next message
// window without its wait.
class NoWaitScope {
 public:
  explicit NoWaitScope(float& flag) : flag_(flag) { flag_ = 1; }
  ~NoWaitScope() { flag_ = 0; }
  NoWaitScope(const NoWaitScope&) = delete;
  NoWaitScope& operator=(const NoWaitScope&) = delete;

 private:
  float& flag_;
};

}  // namespace

InputOutcome Toolkit::InputWindow(InputArgs& args) {
  title_in_progress_ = args.WinTitle;
  SetPair(settings_.Colours.WindowPair);

  float w = LongerLength(args.WinTitle, args.WinPrompt);
  if (w < kMinInputWidth) w = kMinInputWidth;
  if (w < args.FieldWidth) w = args.FieldWidth + 2;
  if (args.FieldWidth == 0) args.FieldWidth = w - 6;
  const float left = std::floor((80.0f - w - 10.0f) / 2.0f);
  const int width = Whole(w + 8.0f);

  DrawShadowBox(kWindowTop, kWindowRows, left, width);
  CentreText(args.WinTitle, kFirstLineRow, left, width, Centring::kPrompt);
  CentreText(args.WinPrompt, kSecondLineRow, left, width, Centring::kPrompt);

  const int field_column = Whole((static_cast<float>(width) - args.FieldWidth) / 2.0f + left);
  machine_.MoveCursor(kFieldRow, field_column);
  SetPair(kFieldPair);
  const int field_width = Whole(args.FieldWidth);
  Put(std::string(static_cast<std::size_t>(field_width > 0 ? field_width : 0), ' '));
  machine_.MoveCursor(kFieldRow, field_column, true);
  const EditOutcome edited = EditLine("", args.FieldWidth);

  InputOutcome outcome{.InputResult = edited.text, .ResultCode = edited.ResultCode};
  if (outcome.ResultCode == 7) outcome.InputResult.clear();
  ClearArea();
  title_in_progress_.clear();
  return outcome;
}

int Toolkit::MessageWindow(const std::string& WinTitle, const std::string& WinPrompt) {
  title_in_progress_ = WinTitle;
  const float w = LongerLength(WinTitle, WinPrompt);
  SetPair(settings_.Colours.WindowPair);
  const float left = static_cast<float>(ToInt32(80.0f - w - 12.0f) / 2);
  int width = Whole(w + 10.0f);
  if (width < kMinMessageWidth) width = kMinMessageWidth;

  DrawShadowBox(kWindowTop, kWindowRows, left, width);
  CentreText(WinTitle, kFirstLineRow, left, width, Centring::kPrompt);
  if (!WinPrompt.empty()) CentreText(WinPrompt, kSecondLineRow, left, width, Centring::kPrompt);

  int result_code = 0;
  if (NoWait != 1) {
    const int length = static_cast<int>(kPressEnterText.size());
    machine_.MoveCursor(kFieldRow, Whole(static_cast<float>(width - length) / 2.0f + left));
    Put(kPressEnterText);
    if (ReadKey() == keys::kEsc) result_code = 1;
    ClearArea();
  }
  title_in_progress_.clear();
  return result_code;
}

void Toolkit::ShowMessage(const std::string& WinTitle, const std::string& WinPrompt) {
  NoWaitScope no_wait(NoWait);
  MessageWindow(WinTitle, WinPrompt);
}

}  // namespace lv::ui
