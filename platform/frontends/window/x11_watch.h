// What the X window system does to the window from outside: another client destroys it, or the
// connection to the server is lost (the client killed, the server gone). Xlib's own answer to
// either is a raw error on standard error and the end of the process, open files and all; here
// the window's loss is a close, which ends the program in good order. Where the window is no X
// window (Wayland, a build without Xlib), nothing is watched.
#pragma once

#include <SDL.h>

namespace lv::x11 {

// Installs Xlib's error handlers, once per process; before the video subsystem starts, so that
// SDL keeps them as the handlers it restores when it stops.
void InstallHandlers();

// Watches the window: its loss pushes one SDL_QUIT event. Asks for the window system's own
// events, where the destruction shows.
void Watch(SDL_Window* window);
// The connection to the server is lost: nothing more can be asked of the window system (a
// request that waits for the server's answer would wait for ever), not even to close.
bool ConnectionLost();

// After the window is destroyed: nothing is watched. Errors about a window that was lost are
// ignored from then on too (requests may still be on their way to it).
void Unwatch();

// The window system's event says the watched window was destroyed (and pushes SDL_QUIT).
void Take(const SDL_Event& event);

}  // namespace lv::x11
