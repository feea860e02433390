// The viewer's command line: the file and the attribute, and what stands in for a missing or
// unusable attribute.
#include "help/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace lv::help {
namespace {

struct Case {
  std::string tail;
  std::string file;
  int foreground;
  int background;
};

TEST(ParseHelpCommandLine, FileAndAttribute) {
  const Case cases[] = {
      // As the menu's help key writes it: the number's text begins with a blank.
      {"lumavero.hlp / 31", "lumavero.hlp", 15, 1},
      {"lumavero.hlp / 7", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 78", "lumavero.hlp", 14, 4},
      {"lumavero.hlp /31", "lumavero.hlp", 15, 1},
      {"lumavero.hlp   /   31  ", "lumavero.hlp", 15, 1},
      {"LUMAVERO.HLP\t/\t112", "LUMAVERO.HLP", 0, 7},
      {"lumavero.hlp /0112", "lumavero.hlp", 0, 7},  // a leading zero is still 112
      // Bit 7 (blinking) is not shown; bits 4-6 are the background.
      {"lumavero.hlp / 159", "lumavero.hlp", 15, 1},
      {"lumavero.hlp / 255", "lumavero.hlp", 15, 7},
      {"lumavero.hlp / 8", "lumavero.hlp", 8, 0},
      // Missing or unusable: grey on black.
      {"lumavero.hlp /", "lumavero.hlp", 7, 0},
      {"lumavero.hlp", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 256", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 1000", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 99999999999999999999", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / -31", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 31.5", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / x", "lumavero.hlp", 7, 0},
      {"lumavero.hlp /x31", "lumavero.hlp", 7, 0},
      // Foreground equal to background: nothing could be read.
      {"lumavero.hlp / 0", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 119", "lumavero.hlp", 7, 0},
      {"lumavero.hlp / 17", "lumavero.hlp", 7, 0},
      // Words after the attribute are ignored.
      {"lumavero.hlp / 31 extra", "lumavero.hlp", 15, 1},
      // The file: a path of its own, blanks inside, none at all.
      {"/usr/share/lumavero/lumavero.hlp / 31", "/usr/share/lumavero/lumavero.hlp", 15, 1},
      {"docs/lumavero.hlp /31", "docs/lumavero.hlp", 15, 1},
      {"my help.hlp / 31", "my help.hlp", 15, 1},
      {"/ 31", "lumavero.hlp", 15, 1},
      {"/31", "lumavero.hlp", 15, 1},
      {"", "lumavero.hlp", 7, 0},
      {"   ", "lumavero.hlp", 7, 0},
  };
  for (const Case& c : cases) {
    const HelpRequest request = ParseHelpCommandLine(c.tail);
    EXPECT_EQ(request.file, c.file) << "With the command tail \"" << c.tail << "\"";
    EXPECT_EQ(request.colours, (ui::ColourPair{c.foreground, c.background}))
        << "With the command tail \"" << c.tail << "\": " << request.colours.foreground << " on "
        << request.colours.background;
  }
}

}  // namespace
}  // namespace lv::help
