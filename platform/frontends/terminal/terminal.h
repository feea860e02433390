// The terminal device: shows the machine on any ANSI terminal (raw keyboard, alternate screen,
// code page 437 as Unicode or as its nearest ASCII, the PC colours as the terminal can show
// them, graphics as sixel pixels, braille dots or half blocks, minimal redraws, 80 x 24 as well
// as 80 x 25) and gives the terminal back exactly as it found it, also when a signal ends the
// program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/signal_steps.h"

namespace lv {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  // Where the console fonts are, for drawing text into sixel pictures.
  std::string font_folder = "/usr/share/consolefonts";
  // The host's signal handling, which gives the terminal back when a signal ends the program
  // and lets Ctrl+Z stop it with the terminal given back. Without it (a test's device) neither
  // happens.
  SignalSteps signals = {};
};

class TerminalDevice : public Device {
 public:
  explicit TerminalDevice(TerminalOptions = {});
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void Show(const Screen& screen) override;
  void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) override;
  void Bell() override;
  // For a command the terminal stays on the alternate screen, in its normal modes (cooked,
  // echo, cursor shown), so whatever the command writes goes with the full redraw after; for
  // another program it is given back whole.
  void Release(HandOver why) override;
  void Reclaim(HandOver why) override;
  CommandIo CommandStreams() const override;
  bool Suspend() override;

  struct Impl;

 private:
  friend int RunInTerminal(TerminalDevice& device, const std::string& program_name,
                           const std::function<void()>& program);
  std::unique_ptr<Impl> impl_;
};

// Takes the terminal (raw mode, alternate screen, signal handlers), asks it once what it can
// show, runs the program until it ends, gives the terminal back exactly as it was, and returns
// the exit status: the status of ProgramExit; on FatalError or any other exception the terminal
// is restored, then a one-line message goes to stderr and the status is 1. When in_fd or
// out_fd is not a terminal, or TERM names one that cannot move its cursor: a message on stderr
// and status 1, the terminal untouched. A terminal that goes away (a write fails: hung up, a
// broken pipe) ends the program with status 1; so does Esc at the size notice, with a message.
int RunInTerminal(TerminalDevice& device, const std::string& program_name,
                  const std::function<void()>& program);

}  // namespace lv
