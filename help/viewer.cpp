#include "help/viewer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "help/command_line.h"
#include "help/help_file.h"
#include "help/help_text.h"
#include "platform/dos_text.h"
#include "platform/keys.h"
#include "ui/toolkit.h"

namespace lv::help {
namespace {

constexpr int kBoxTop = 1;
constexpr int kBoxLeft = 1;
constexpr int kBoxWidth = static_cast<int>(kTextWidth) + 1;  // the text and the blank before it
constexpr int kBottomRow = kBoxTop + kTextRows + 1;
using dos_text::box::kHorizontal;

// The position ("1-22 of 310") stands at the right of the top border, clear of the title.
constexpr int kPositionFirstColumn = 60;
constexpr int kPositionLastColumn = 77;
constexpr std::size_t kLongestTitleName = 28;
// The longest name a message window line has room for, beside its "Help file ".
constexpr std::size_t kLongestMessageName = 50;

// Code page 437 codes 24 and 25 are the up and down arrows.
const std::string kFooter = " \x18\x19 PgUp PgDn Home End: scroll    Esc: leave ";

// A name cut from the front to `longest` characters, so that its end (the file's own name)
// stays readable.
std::string Shortened(const std::string& name, std::size_t longest) {
  if (name.size() <= longest) return name;
  return "..." + name.substr(name.size() - (longest - 3));
}

class HelpWindow {
 public:
  HelpWindow(Machine& machine, ui::Toolkit& toolkit, std::vector<std::string> lines,
             std::uint8_t attribute)
      : machine_(machine), toolkit_(toolkit), lines_(std::move(lines)), attribute_(attribute) {}

  // Pre: the screen is cleared in the window's colours, which are in force.
  void Run(const std::string& title) {
    toolkit_.DrawShadowBox(kBoxTop, kTextRows, kBoxLeft, kBoxWidth);
    toolkit_.CentreText(title, kBoxTop, kBoxLeft, kBoxWidth, ui::Centring::kPickList);
    toolkit_.CentreText(kFooter, kBottomRow, kBoxLeft, kBoxWidth, ui::Centring::kPickList);
    // The hidden cursor waits at the top: a terminal one row short then leaves out the shadow's
    // row at the bottom rather than the title's.
    machine_.MoveCursor(1, 1, false);
    for (;;) {
      ShowText();
      const Key key = machine_.WaitKey();
      if (key == keys::kEsc) return;
      if (key == keys::kUp) {
        ScrollTo(top_ - 1);
      } else if (key == keys::kDown) {
        ScrollTo(top_ + 1);
      } else if (key == keys::kPgUp) {
        ScrollTo(top_ - kTextRows);
      } else if (key == keys::kPgDn) {
        ScrollTo(top_ + kTextRows);
      } else if (key == keys::kHome) {
        ScrollTo(0);
      } else if (key == keys::kEnd) {
        ScrollTo(LastTop());
      }
    }
  }

 private:
  int LineCount() const { return static_cast<int>(lines_.size()); }
  int LastTop() const { return std::max(0, LineCount() - kTextRows); }
  void ScrollTo(int top) { top_ = std::clamp(top, 0, LastTop()); }

  void ShowText() {
    for (int r = 0; r < kTextRows; ++r) {
      const int index = top_ + r;
      std::string text = index < LineCount() ? lines_[static_cast<std::size_t>(index)] : "";
      text.resize(kTextWidth, ' ');
      machine_.PutText(kFirstTextRow + r, kTextColumn - 1, " " + text, attribute_);
    }
    ShowPosition();
  }

  // Which lines are shown, as "first-last of count"; as a share of the text when that is too
  // long for its place.
  void ShowPosition() {
    constexpr auto kRoom = static_cast<std::size_t>(kPositionLastColumn - kPositionFirstColumn + 1);
    machine_.PutText(kBoxTop, kPositionFirstColumn, std::string(kRoom, kHorizontal), attribute_);
    if (lines_.empty()) return;
    const int last = std::min(top_ + kTextRows, LineCount());
    std::string position = " " + std::to_string(top_ + 1) + "-" + std::to_string(last) + " of " +
                           std::to_string(LineCount()) + " ";
    if (position.size() > kRoom)
      position = " " + std::to_string(static_cast<long long>(last) * 100 / LineCount()) + "% ";
    machine_.PutText(kBoxTop, kPositionLastColumn + 1 - static_cast<int>(position.size()), position,
                     attribute_);
  }

  Machine& machine_;
  ui::Toolkit& toolkit_;
  std::vector<std::string> lines_;
  std::uint8_t attribute_;
  int top_ = 0;  // index of the line on the first text row
};

}  // namespace

int RunHelpViewer(Machine& machine, std::string_view command_tail,
                  const std::vector<std::string>& folders) {
  const HelpRequest request = ParseHelpCommandLine(command_tail);
  ui::Settings settings;
  settings.Colours = ui::ColourScheme{.ScreenPair = request.colours,
                                      .WindowPair = request.colours,
                                      .MarkedPair = request.colours,
                                      .BarPair = request.colours};
  ui::Toolkit toolkit(machine, settings);
  toolkit.ResetScreen();
  machine.ShowCursor(false);

  // The name comes from the command line, in the host's UTF-8; the screen shows code page 437.
  const std::string shown_name = ToCodePage437(request.file);
  const std::optional<std::string> path =
      FindHelpFile(machine.file_system(), request.file, folders);
  HelpFileReading reading;
  if (path) {
    reading = ReadHelpFile(machine.file_system(), *path);
  } else {
    reading.problem = "was not found.";
  }

  int status = 0;
  if (reading.problem.empty()) {
    HelpWindow window(machine, toolkit, LayOutHelpText(reading.bytes, kTextWidth),
                      static_cast<std::uint8_t>(request.colours.Attribute()));
    window.Run(" Help: " + Shortened(shown_name, kLongestTitleName) + " ");
  } else {
    toolkit.MessageWindow("Help file " + Shortened(shown_name, kLongestMessageName),
                          reading.problem);
    status = 1;
  }
  toolkit.ResetScreen();
  machine.ShowCursor(true);
  return status;
}

}  // namespace lv::help
