#include "platform/frontends/window/x11_watch.h"

#if LV_WINDOW_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>
#endif

namespace lv::x11 {

#if LV_WINDOW_X11
namespace {

// Xlib's handlers get no data of their own: the watched window is the process's one window.
struct Watched {
  Display* display = nullptr;
  Window window = 0;
  bool lost = false;
  bool connection_lost = false;
};
Watched g_watched;
// Windows lost before: requests still on their way to them fail when they arrive (SDL wakes
// its event wait through a connection of its own, and closes that only when it stops).
std::vector<Window> g_lost_windows;
XErrorHandler g_default_error_handler = nullptr;

void Lose() {
  if (g_watched.lost) return;
  g_watched.lost = true;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// Errors about the watched window (requests on a window that is gone) end the program like a
// close; any other error is Xlib's default's.
int OnError(Display* display, XErrorEvent* error) {
  if (g_watched.window != 0 && error->resourceid == g_watched.window) {
    Lose();
    return 0;
  }
  if (std::find(g_lost_windows.begin(), g_lost_windows.end(), error->resourceid) !=
      g_lost_windows.end())
    return 0;
  return g_default_error_handler != nullptr ? g_default_error_handler(display, error) : 0;
}

// The connection is gone: no more requests reach the server. Xlib marks the display dead once
// both handlers return, and the program ends through the close pushed here.
int OnIoError(Display* /*display*/) {
  g_watched.connection_lost = true;
  Lose();
  return 0;
}

void OnIoErrorExit(Display* /*display*/, void* /*data*/) {}

}  // namespace

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_default_error_handler = XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
}

void Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_watched = Watched{info.info.x11.display, info.info.x11.window, false, false};
  XSetIOErrorExitHandler(g_watched.display, OnIoErrorExit, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool ConnectionLost() { return g_watched.connection_lost; }

void Unwatch() {
  if (g_watched.lost) g_lost_windows.push_back(g_watched.window);
  g_watched = Watched{};
}

void Take(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && g_watched.window != 0 &&
      x.xdestroywindow.window == g_watched.window)
    Lose();
}

#else

void InstallHandlers() {}
void Watch(SDL_Window* /*window*/) {}
bool ConnectionLost() { return false; }
void Unwatch() {}
void Take(const SDL_Event& /*event*/) {}

#endif

}  // namespace lv::x11
