// The help key and the general error report.
#include <string>

#include "platform/numbers.h"
#include "shell/lvsimu.h"

namespace lv::shell {
namespace {

// The help viewer and its file; the viewer takes the screen's text attribute after the "/".
const std::string kHelpCommand = "ovhelp lumavero.hlp /";

// The command processor's status for a command it could not find (POSIX sh).
constexpr int kCommandNotFound = 127;

// The longest first line a message window can show (a longer one would put the window's left
// edge off the screen).
constexpr std::size_t kLongestReportLine = 66;

}  // namespace

// The viewer takes over the screen; callers redraw their own afterwards. Where the viewer is
// missing, the command processor's report would be gone with that redraw at once, and F1
// would seem to do nothing: the program says so itself and waits for the user.
void LvSimu::ShowHelp() {
  machine.ClearScreen();
  const ui::ColourPair& screen = settings.Colours.ScreenPair;
  const auto attribute = static_cast<float>(screen.background * 16 + screen.foreground);
  if (machine.RunCommand(kHelpCommand + NumberText(attribute)) == kCommandNotFound) {
    toolkit.MessageWindow("The help viewer (ovhelp) was not found.", "");
  }
}

// Installed as the handler of run-time errors once start-up is done. It shows the error and
// returns: the failing step is abandoned and the program goes on with the next one. The first
// line is the title of a window that the error interrupted, if any.
void LvSimu::ErrorReport(const RuntimeError& error) {
  // The report's window needs 80 columns; a 40-column graphics mode gives way to the text mode
  // so the report can be read (the activity goes on from there).
  if (machine.ScreenInfo().columns < kScreenColumns) machine.SetScreenMode(0);
  std::string title = toolkit.TakeInterruptedTitle();
  // A title too long for a window (the very fault being reported, perhaps) is cut so that the
  // report itself can be shown.
  if (title.size() > kLongestReportLine) title.resize(kLongestReportLine);
  const std::string prompt = "Error found #" + NumberText(error.code) +
                             " Reference:" + NumberText(static_cast<long long>(error.reference));
  toolkit.MessageWindow(title, prompt);
  toolkit.ClearArea();
}

}  // namespace lv::shell
