// What the terminal device sets up on the terminal, and how it is undone: the modes as an undo
// list that signal handlers can run, and the terminal's own signals (suspend, continue,
// resize) as notifications on a pipe. Process-wide by nature (signal handlers reach them):
// there is one terminal per process.
#pragma once

#include <termios.h>

#include <cstddef>

namespace lv::terminal {

// Writes all the bytes; on a non-blocking descriptor it waits a little, never for ever (a
// signal handler may be writing). False when the terminal is gone (the write failed: hung up,
// a broken pipe): the rest is dropped. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, std::size_t length);

// Whether a mode stays on while a command runs on the terminal.
enum class DuringCommands { kUndone, kKept };

// Turns a mode on and keeps the step that undoes it. `apply` and `undo` must live as long as
// the program (literals, or static storage).
void PushBytes(int fd, const char* apply, const char* undo,
               DuringCommands during_commands = DuringCommands::kUndone);
void PushTermios(int fd, const termios& apply, const termios& undo);
// True while any mode is on.
bool ModesOn();
// Undoes every mode, newest first, and forgets them. Async-signal-safe: it is also the step a
// signal that ends the program takes.
extern "C" void UndoModes();
// For a command that runs on the terminal meanwhile: undoes the modes, newest first, but those
// kept during commands, and turns them all on again after, oldest first (a kept mode too: the
// command may have turned it off). The modes stay listed, so a signal meanwhile still undoes
// every one.
void PauseModes();
void ResumeModes();

// The terminal's own signals while installed: Ctrl+Z's stop gives the terminal back, stops
// through the host's `take_default_action`, and on continuing turns the modes on again;
// continuing and resizing are notified on a pipe. Without `take_default_action` the stop signal
// is left as it was.
void InstallTerminalSignals(void (*take_default_action)(int signal_number));
void UninstallTerminalSignals();
// The pipe's reading end (-1 when there is none), and whether anything was notified since the
// last call (emptying the pipe).
int NotificationFd();
bool TakeNotifications();

}  // namespace lv::terminal
