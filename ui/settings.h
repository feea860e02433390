// The settings every screen shares: colours, the graphics mode for plots, the data folder.
#pragma once

#include <cstdint>
#include <string>

namespace lv::ui {

// A foreground colour 0..15 and a background 0..7.
struct ColourPair {
  int foreground = 7;
  int background = 0;
  // The PC text attribute: background * 16 + foreground.
  int Attribute() const { return background * 16 + foreground; }
  bool operator==(const ColourPair&) const = default;
};

struct ColourScheme {
  ColourPair ScreenPair{7, 0};  // screen background, menu frame and items, cleared areas
  ColourPair WindowPair{0, 7};  // instruction and status lines, highlight, window frames/bodies
  ColourPair MarkedPair{0, 7};  // marked pick-list lines and the plain bar (a copy of WindowPair)
  ColourPair BarPair{7, 0};     // the pick-list selection bar (a copy of ScreenPair)
};

// Entry fields and window shadows are always grey on black.
inline constexpr ColourPair kFieldPair{7, 0};
inline constexpr ColourPair kShadowPair{7, 0};

inline const std::string kPressEnterText = "Press Enter";

struct Settings {
  std::string DataPath;         // default folder of database files ("" for the current one)
  std::int16_t ScreenMode = 2;  // graphics mode of the plots
  ColourScheme Colours;
};

}  // namespace lv::ui
