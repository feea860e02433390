// What the three demonstrations share on the screen: text placed by row and column, the
// explanation page, the frame of the interval and coin plots, and the closing question.
//
// A run-time error inside a demonstration goes to the installed handler, which reports it; the
// demonstration then goes on with its next group of steps. Each demonstration lists the
// references of its groups where it is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

// How the user answered the closing question.
enum class AgainAnswer { kRepeat, kExplain, kQuit };

// Writes text at a row and column of the screen, with a line end after it when asked.
void WriteAt(Machine& machine, int row, int column, const std::string& text, bool line_end = false);

// Writes text on a row, centred on the 80 columns.
void WriteCentred(Machine& machine, int row, const std::string& text, bool line_end = false);

// Shows a page of explanation as a read-only pick list from row `top`; returns how it was
// closed (Esc leaves the demonstration).
ui::PickResult ShowExplanation(ui::Toolkit& toolkit, const std::vector<std::string>& lines,
                               int top);

// Writes the closing question on row 25 and reads the answer, as one step under `reference`.
// With erase_row, row 25 is blanked over 79 columns first. Anything but R or E (in either case)
// quits, and so does a step that fails.
AgainAnswer AskAgain(Machine& machine, std::int32_t reference, bool erase_row = false);

// Starts a run on the graphics screen: the mode of the settings, cleared, with the frame shared
// by the interval and coin plots (a horizontal line at y = 94, the axis, nine ticks).
void StartPlotScreen(Machine& machine, const ui::Settings& settings);

}  // namespace lv::sim
