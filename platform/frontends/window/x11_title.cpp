/*
 * Writes one UTF-8 title to an X window as four properties, two with the UTF-8 bytes and two with
 * the Latin-1 text converted from them. Callers run it after SDL has set the title, because each
 * write replaces what the property held. Without LV_WINDOW_X11 the setter does nothing.
 */
#include "platform/frontends/window/x11_title.h"

#if LV_WINDOW_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include "platform/cp437.h"

namespace lv::x11 {

std::string Latin1Title(std::string_view utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size();) {
    const cp437::Utf8Char c = cp437::DecodeUtf8At(utf8, i);
    // Each byte of broken UTF-8 is one "?": never passed on as a byte of another meaning.
    i += c.code_point ? c.length : 1;
    const char32_t code = c.code_point.value_or(U'?');
    // Latin-1 is the first 256 code points, so the code is the byte: U+00E9, C3 A9 in UTF-8,
    // becomes E9.
    if (code <= 0xff) {
      latin1 += static_cast<char>(code);
    } else if (code >= 0x2010 && code <= 0x2015) {
      latin1 += '-';
    } else {
      latin1 += '?';
    }
  }
  return latin1;
}

#if LV_WINDOW_X11

void SetTitle(SDL_Window* window, const std::string& utf8) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  const auto* utf8_bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto utf8_length = static_cast<int>(utf8.size());
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    XChangeProperty(display, xwindow, XInternAtom(display, name, False), utf8_string, 8,
                    PropModeReplace, utf8_bytes, utf8_length);
  }
  const std::string latin1 = Latin1Title(utf8);
  const auto* latin1_bytes = reinterpret_cast<const unsigned char*>(latin1.data());
  for (Atom name : {XA_WM_NAME, XA_WM_ICON_NAME}) {
    XChangeProperty(display, xwindow, name, XA_STRING, 8, PropModeReplace, latin1_bytes,
                    static_cast<int>(latin1.size()));
  }
  // Xlib buffers requests; unflushed, the title could wait for a later call.
  XFlush(display);
}

#else

void SetTitle(SDL_Window* /*window*/, const std::string& /*utf8*/) {}

#endif

}  // namespace lv::x11
