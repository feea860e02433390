// The terminal device: shows the machine on any ANSI terminal (raw keyboard, alternate screen,
// code page 437 as Unicode, the PC colours, graphics as braille dots, minimal redraws) and
// gives the terminal back exactly as it found it, also when a signal ends the program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

namespace lv {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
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

// Takes the terminal (raw mode, alternate screen, signal handlers), runs the program until it
// ends, gives the terminal back exactly as it was, and returns the exit status: the status of
// ProgramExit; on FatalError or any other exception the terminal is restored, then a one-line
// message goes to stderr and the status is 1. When in_fd is not a terminal: a message on
// stderr and status 1.
int RunInTerminal(TerminalDevice& device, const std::string& program_name,
                  const std::function<void()>& program);

}  // namespace lv
