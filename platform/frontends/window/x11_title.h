// The window's title as X window managers read it. SDL sets it through Xlib's conversions in
// the process's locale, which stays "C" here (file names are matched by its case rules): a
// title beyond ASCII then never reaches _NET_WM_NAME, and WM_NAME gets its UTF-8 bytes typed as
// Latin-1. Here both are set as their types say: _NET_WM_NAME (and the icon's) in UTF-8,
// WM_NAME (and the icon's) in Latin-1 for the window managers that read only those.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace lv::x11 {

// The title in Latin-1, for WM_NAME: each character beyond it as its nearest ("-" for the
// dashes, else "?").
std::string Latin1Title(std::string_view utf8);

// Sets the title of an X window; nothing where the window is no X window.
void SetTitle(SDL_Window* window, const std::string& utf8);

}  // namespace lv::x11
