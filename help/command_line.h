// The viewer's command line: "ovhelp FILE /ATTR", the help file and the PC text attribute whose
// colours the window takes.
#pragma once

#include <string>
#include <string_view>

#include "ui/settings.h"

namespace lv::help {

// The file shown when the command line names none.
inline const std::string kDefaultHelpFile = "lumavero.hlp";
// Grey on black: the colours when the command line gives no usable attribute.
inline constexpr int kDefaultAttribute = 7;

struct HelpRequest {
  std::string file = kDefaultHelpFile;
  ui::ColourPair colours{7, 0};
  bool operator==(const HelpRequest&) const = default;
};

// Reads a command tail (the arguments joined by blanks). The words before the switch name the
// file; the switch is a word that begins with "/" (the first word only when it is "/" or "/"
// and digits, so that an absolute path still names a file), and the attribute is the number
// after the "/", in the same word or the next one ("/31", "/ 31"). The attribute is a whole
// number 0..255 in decimal digits: bits 0-3 the foreground, bits 4-6 the background (bit 7,
// blinking, is not shown). A missing attribute, anything else, or one whose foreground equals
// its background (nothing could be read) gives kDefaultAttribute.
HelpRequest ParseHelpCommandLine(std::string_view tail);

}  // namespace lv::help
