// The window front end: shows the machine in a desktop window (SDL2), the screen drawn pixel for
// pixel with a VGA-style console font, keys from the keyboard, square-wave sound from the
// speaker. It is the terminal front end's sibling and keeps the same contract.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"

namespace lv {

struct WindowOptions {
  // Window pixels per frame pixel; 0 chooses the largest that fits the desktop.
  int scale = 1;
  // Where the console fonts (PSF) are looked for.
  std::string font_folder = "/usr/share/consolefonts";
  // Where the screen-picture key (F12) writes its files.
  std::string picture_folder = ".";
};

class WindowFrontEnd : public FrontEnd {
 public:
  explicit WindowFrontEnd(WindowOptions = {});
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void Attach(const Screen& screen) override;
  void Present() override;
  Key WaitKey() override;
  Key PollKey() override;
  void PlayTune(std::string_view music, const std::vector<Note>& notes, bool foreground) override;
  void Beep() override;
  void StartProgram(const std::string& path, const std::string& name) override;
  int RunCommand(const std::string& line) override;
  void Exit(int status) override;

  // The picture last drawn (0xRRGGBB, row by row) and its size: 640 x 400 for the text screen.
  const std::vector<std::uint32_t>& Frame() const;
  int FrameWidth() const;
  int FrameHeight() const;

  struct Impl;

 private:
  friend int RunInWindow(WindowFrontEnd& front, const std::string& program_name,
                         const std::function<void()>& program);
  std::unique_ptr<Impl> impl_;
};

// Opens the window (and the sound, when there is a sound device), runs the program until it
// ends, closes the window and returns the exit status: the status of ProgramExit (closing the
// window ends the program with status 0); on FatalError or any other exception a one-line
// message goes to stderr and the status is 1. When no window can be opened (no display) or no
// console font is found: a message on stderr and status 1.
int RunInWindow(WindowFrontEnd& front, const std::string& program_name,
                const std::function<void()>& program);

}  // namespace lv
