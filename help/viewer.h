// The help viewer: the help file in a framed window that scrolls, in the colours of the text
// attribute on its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace lv::help {

// The window: its frame on rows 1 and 24 and columns 1 and 79, its shadow on row 25 and column
// 80; the text on rows 2..23 from column 3, one blank after the border.
inline constexpr int kFirstTextRow = 2;
inline constexpr int kTextRows = 22;
inline constexpr int kTextColumn = 3;
inline constexpr std::size_t kTextWidth = 76;

// Runs the viewer for a command tail such as "lumavero.hlp / 31" (see ParseHelpCommandLine),
// looking for the file in `folders` (see FindHelpFile), and returns the exit status: 0 when the
// user left with Esc, 1 when the help file could not be shown (after its message window closed).
// Either way the screen is left cleared, in the attribute's colours.
int RunHelpViewer(Machine& machine, std::string_view command_tail,
                  const std::vector<std::string>& folders);

}  // namespace lv::help
