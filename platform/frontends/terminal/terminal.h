// The terminal front end: shows the machine on any ANSI terminal (raw keyboard, alternate
// screen, code page 437 as Unicode, the PC colours, graphics as braille dots, minimal redraws)
// and gives the terminal back exactly as it found it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"

namespace lv {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
};

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(TerminalOptions = {});
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void Present() override;
  Key WaitKey() override;
  Key PollKey() override;
  void PlayTune(std::string_view music, const std::vector<Note>& notes, bool foreground) override;
  void Beep() override;
  void StartProgram(const std::string& path, const std::string& name) override;
  int RunCommand(const std::string& line) override;
  void Exit(int status) override;

  struct Impl;

 private:
  friend int RunInTerminal(TerminalFrontEnd& front, const std::string& program_name,
                           const std::function<void()>& program);
  std::unique_ptr<Impl> impl_;
};

// Takes the terminal (raw mode, alternate screen, signal handlers), runs the program until it
// ends, gives the terminal back exactly as it was, and returns the exit status: the status of
// ProgramExit; on FatalError or any other exception the terminal is restored, then a one-line
// message goes to stderr and the status is 1. When in_fd is not a terminal: a message on
// stderr and status 1.
int RunInTerminal(TerminalFrontEnd& front, const std::string& program_name,
                  const std::function<void()>& program);

}  // namespace lv
