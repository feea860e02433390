// What the three demonstrations share: text placement, the explanation page, the frame of the
// interval and coin plots, and the closing question.
#include "sim/simulations.h"

#include "platform/dos_text.h"

namespace lv::sim {

namespace {

const std::string kAgainQuestion = "Choose: (R)epeat Simulation (E)xplain or (Q)uit :";

}  // namespace

void Simulations::WriteAt(int row, int column, const std::string& text, bool line_end) {
  machine_.MoveCursor(row, column);
  if (line_end) {
    machine_.WriteLine(text);
  } else {
    machine_.Write(text);
  }
}

void Simulations::WriteCentred(int row, const std::string& text, bool line_end) {
  WriteAt(row, dos_text::CentredColumn(text.size()), text, line_end);
}

ui::PickResult Simulations::ShowExplanation(const std::vector<std::string>& lines, int top) {
  ui::PickListArgs args{.Items = lines,
                        .WinRows = static_cast<int>(lines.size()),
                        .WinTop = top,
                        .WinWidth = 70,
                        .WinLeft = 1,
                        .ListFooter = ui::kPressEnterText + " to Continue",
                        .PlainBar = true,
                        .LetterSelect = false};
  return toolkit_.PickList(args).ResultCode;
}

void Simulations::StartPlotScreen() {
  machine_.SetScreenMode(settings_.ScreenMode);
  machine_.ClearScreen();
  machine_.DrawLine(80, 94, 500, 94);
  machine_.DrawLine(80, 30, 80, 158);
  for (int k = 1; k <= 9; ++k) {
    const int y = 30 + 16 * (k - 1);
    machine_.DrawLine(80, y, 75, y);
  }
}

Simulations::Answer Simulations::AskAgain(std::int32_t reference, bool erase_row) {
  std::string answer;
  machine_.Step(reference, [&] {
    if (erase_row) WriteAt(25, 1, std::string(79, ' '));
    WriteAt(25, 1, kAgainQuestion);
    answer = dos_text::AsciiUpper(machine_.ReadLine(""));
  });
  if (answer == "R") return Answer::kRepeat;
  if (answer == "E") return Answer::kExplain;
  return Answer::kQuit;
}

}  // namespace lv::sim
