// The window device: shows the machine in a desktop window (SDL2), the screen drawn pixel for
// pixel by the raster library with the console fonts, keys from the keyboard, square-wave sound
// from the speaker's samples. The window can be given any size: the picture is drawn at the
// scale that fits (window_scale.h), centred on black. F11 and Alt+Enter, the window's own keys,
// toggle full screen and never reach the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/raster/font.h"

namespace lv {

struct WindowOptions {
  // Window pixels per frame pixel in the first window; 0 chooses by the desktop's size.
  int scale = 1;
  // Where the console fonts (PSF) are looked for.
  std::string font_folder = raster::kConsoleFontFolder;
};

class WindowDevice : public Device {
 public:
  explicit WindowDevice(WindowOptions = {});
  ~WindowDevice() override;
  WindowDevice(const WindowDevice&) = delete;
  WindowDevice& operator=(const WindowDevice&) = delete;

  void Attach(const Screen& screen) override;
  void Show(const Screen& screen) override;
  void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) override;
  int SampleRate() const override;
  void QueueSamples(std::span<const std::int16_t> samples) override;
  void PlayCue(std::span<const std::int16_t> samples) override;
  // The window's title: the program's name, and what it has open.
  void SetTitle(std::string_view subject) override;
  void Release(HandOver why) override;
  void Reclaim(HandOver why) override;

  // The picture last drawn (0xRRGGBB, row by row) and its size: 640 x 400 for the text screen.
  const std::vector<std::uint32_t>& Frame() const;
  int FrameWidth() const;
  int FrameHeight() const;

  struct Impl;

 private:
  friend int RunInWindow(WindowDevice& device, const std::string& program_name,
                         const std::function<void()>& program);
  std::unique_ptr<Impl> impl_;
};

// Opens the window (and the sound, when there is a sound device; without one the program runs
// silent), runs the program until it ends, closes the window and returns the exit status: the
// status of ProgramExit (closing the window, or its loss to the window system, ends the program
// with status 0); on FatalError or any other exception a one-line message goes to stderr and
// the status is 1. When no window can be opened (no display) or no console font is found: a
// message on stderr and status 1, at once.
int RunInWindow(WindowDevice& device, const std::string& program_name,
                const std::function<void()>& program);

}  // namespace lv
