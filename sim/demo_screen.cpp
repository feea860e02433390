// What the three demonstrations share on the screen.
#include "sim/demo_screen.h"

#include "platform/dos_text.h"

namespace lv::sim {

namespace {

const std::string kAgainQuestion = "Choose: (R)epeat Simulation (E)xplain or (Q)uit :";

}  // namespace

void WriteAt(Machine& machine, int row, int column, const std::string& text, bool line_end) {
  machine.MoveCursor(row, column);
  if (line_end) {
    machine.WriteLine(text);
  } else {
    machine.Write(text);
  }
}

void WriteCentred(Machine& machine, int row, const std::string& text, bool line_end) {
  WriteAt(machine, row, dos_text::CentredColumn(text.size()), text, line_end);
}

ui::PickResult ShowExplanation(ui::Toolkit& toolkit, const std::vector<std::string>& lines,
                               int top) {
  // The window has one row per line of text, so the whole page is in view at once. LetterSelect is
  // off, so typing a letter does not pick a row.
  ui::PickListArgs args{.Items = lines,
                        .WinRows = static_cast<int>(lines.size()),
                        .WinTop = top,
                        .WinWidth = 70,
                        .WinLeft = 1,
                        .ListFooter = ui::kPressEnterText + " to Continue",
                        .PlainBar = true,
                        .LetterSelect = false};
  return toolkit.PickList(args).ResultCode;
}

void StartPlotScreen(Machine& machine, const ui::Settings& settings) {
  machine.SetScreenMode(settings.ScreenMode);
  machine.ClearScreen();
  machine.DrawLine(80, 94, 500, 94);
  machine.DrawLine(80, 30, 80, 158);
  // The ticks run from y = 30 in steps of 16: the ninth is at 30 + 16 x 8 = 158, the foot of the
  // axis, and the fifth at 94, on the horizontal line.
  for (int k = 1; k <= 9; ++k) {
    const int y = 30 + 16 * (k - 1);
    machine.DrawLine(80, y, 75, y);
  }
}

AgainAnswer AskAgain(Machine& machine, std::int32_t reference, bool erase_row) {
  // Declared outside the step so that its value outlives it. A step that fails before the
  // assignment leaves it empty, which matches neither letter below and so quits.
  std::string answer;
  machine.Step(reference, [&] {
    // Blanking moves the cursor along the row, so the question is placed at column 1 again
    // afterwards.
    if (erase_row) WriteAt(machine, 25, 1, std::string(79, ' '));
    WriteAt(machine, 25, 1, kAgainQuestion);
    answer = dos_text::AsciiUpper(machine.ReadLine(""));
  });
  if (answer == "R") return AgainAnswer::kRepeat;
  if (answer == "E") return AgainAnswer::kExplain;
  return AgainAnswer::kQuit;
}

}  // namespace lv::sim
