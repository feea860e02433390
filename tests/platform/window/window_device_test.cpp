// The window front end in a real window: under Xvfb when it is installed (a private display
// started for the test), else SDL's offscreen video driver. No sound is made: SDL's dummy sound
// driver takes the samples.
#include "platform/frontends/window/window.h"

#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/screen.h"
#include "tests/platform/raster/psf_fixture.h"
#include "tests/support/temp_dir.h"

// In a sanitizer build: D-Bus, which SDL talks to for the input method and the screen saver,
// keeps allocations for the life of the process; they are no leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace lv {
namespace {

// A display of our own for the test process: Xvfb on the first free display number, which it
// tells through -displayfd once it accepts clients. Bounded: gives up after a few seconds.
class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!StartXvfb()) {
      unsetenv("DISPLAY");
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  bool StartXvfb() {
    const char* const candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    const char* xvfb = nullptr;
    for (const char* c : candidates) {
      if (::access(c, X_OK) == 0) xvfb = c;
    }
    if (xvfb == nullptr) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&in, 1, 10000) == 1) {
      char c;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      TearDown();
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    return true;
  }

  pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// Events as the window system would send them.
void PushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The colour the window shows at a window pixel, read back from its surface; the front end's
// window is the only one of the test process.
std::uint32_t WindowPixel(int x, int y) {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 256 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  if (window == nullptr) return 0xDEADBEEF;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || x >= surface->w || y >= surface->h) return 0xDEADBEEF;
  SDL_LockSurface(surface);
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(y) * surface->pitch;
  Uint32 raw = 0;
  std::memcpy(&raw, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  SDL_UnlockSurface(surface);
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  SDL_GetRGB(raw, surface->format, &r, &g, &b);
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

class WindowDeviceTest : public ::testing::Test {
 protected:
  WindowDeviceTest() {
    fonts_.Write("default8x16.psf.gz",
                 raster::testing::MakePsf1(16, {{U'A', raster::testing::TestA()}}));
  }

  WindowOptions Options() const { return WindowOptions{.scale = 1, .font_folder = fonts_.path()}; }

  test::TempDir fonts_;
  test::TempDir pictures_;
};

// A machine on the window device; screen pictures go into `pictures`.
struct WindowRig {
  WindowRig(const WindowOptions& options, const test::TempDir& pictures)
      : device(options), machine(device, host, {.current_dir = pictures.path()}) {}
  WindowDevice device;
  PosixHost host;
  Machine machine;
};

TEST_F(WindowDeviceTest, KeysComeOutAsThePcKeys) {
  WindowRig rig(Options(), pictures_);
  const int status = RunInWindow(rig.device, "test", [&] {
    PushText("a");
    PushText("é");  // code page 437 code 130
    PushKey(SDLK_RETURN);
    PushKey(SDLK_UP);
    PushKey(SDLK_F1);
    PushKey(SDLK_ESCAPE);
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_DELETE);
    PushKey(SDLK_PAGEDOWN);
    PushKey(SDLK_LSHIFT);  // a key that is no key of its own
    PushText("z");
    for (const Key& want : {Key("a"), Key("\x82"), keys::kEnter, keys::kUp, keys::kF1, keys::kEsc,
                            keys::kBackspace, keys::kDel, keys::kPgDn, Key("z")}) {
      EXPECT_EQ(KeyName(rig.machine.WaitKey()), KeyName(want));
    }
    EXPECT_EQ(rig.machine.PollKey(), "");
    PushText("q");
    EXPECT_EQ(rig.machine.PollKey(), "q");
    throw ProgramExit{3};
  });
  EXPECT_EQ(status, 3);
}

TEST_F(WindowDeviceTest, ControlKeys) {
  WindowRig rig(Options(), pictures_);
  const int status = RunInWindow(rig.device, "test", [&] {
    PushKey(SDLK_TAB, KMOD_LSHIFT);
    PushKey(SDLK_h, KMOD_LCTRL);
    EXPECT_EQ(KeyName(rig.machine.WaitKey()), KeyName(keys::kShiftTab));  // Shift+Tab
    EXPECT_EQ(KeyName(rig.machine.WaitKey()), KeyName("\b"));             // Ctrl+H
    PushKey(SDLK_c, KMOD_LCTRL);  // ends the program, as in the terminal
    rig.machine.WaitKey();
    ADD_FAILURE() << "Ctrl+C came out as a key";
  });
  EXPECT_EQ(status, 130);
}

TEST_F(WindowDeviceTest, KeysTypedDuringATuneAreKept) {
  WindowRig rig(Options(), pictures_);
  RunInWindow(rig.device, "test", [&] {
    PushText("k");
    rig.machine.console().PlayTune("MFL64A", {Note{440.0, 0.01, 0.005}}, true);
    rig.machine.Beep();
    EXPECT_EQ(rig.machine.WaitKey(), "k");
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, PresentDrawsTheModelIntoTheFrameAndTheWindow) {
  WindowOptions options = Options();
  options.scale = 2;
  WindowRig rig(options, pictures_);
  Screen& screen = rig.machine.screen();
  const int status = RunInWindow(rig.device, "test", [&] {
    screen.SetCursorVisible(false);
    screen.PutCell(1, 1, 'A', 0x4F);  // white on red
    rig.machine.console().Present();
    ASSERT_EQ(rig.device.FrameWidth(), 640);
    ASSERT_EQ(rig.device.FrameHeight(), 400);
    const std::vector<std::uint8_t> a = raster::testing::TestA();
    for (int r = 0; r < 16; ++r) {
      for (int b = 0; b < 8; ++b) {
        const bool on = (a[r] & (0x80 >> b)) != 0;
        const std::uint32_t colour = on ? 0xFFFFFFu : 0xAA0000u;
        EXPECT_EQ(rig.device.Frame()[static_cast<std::size_t>(r) * 640 + b], colour)
            << r << "," << b;
        // Each frame pixel is 2 x 2 in the window.
        EXPECT_EQ(WindowPixel(2 * b + 1, 2 * r + 1), colour) << r << "," << b;
      }
    }
    screen.SetMode(2);
    screen.Pixels().Set(320, 100, 1);
    screen.Touch();
    rig.machine.console().Present();
    EXPECT_EQ(rig.device.Frame()[200u * 640 + 320], 0xFFFFFFu);
    EXPECT_EQ(rig.device.Frame()[201u * 640 + 320], 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(640, 400), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(640, 398), 0x000000u);
    throw ProgramExit{0};
  });
  EXPECT_EQ(status, 0);
}

TEST_F(WindowDeviceTest, F12SavesAScreenPictureAndIsNoKey) {
  WindowRig rig(Options(), pictures_);
  rig.machine.screen().Write("A", false);
  RunInWindow(rig.device, "test", [&] {
    PushKey(SDLK_F12);
    PushText("x");
    EXPECT_EQ(rig.machine.WaitKey(), "x");
    PushKey(SDLK_F12);
    PushText("y");
    EXPECT_EQ(rig.machine.WaitKey(), "y");
    throw ProgramExit{0};
  });
  EXPECT_TRUE(pictures_.Exists("screen-1.json"));
  EXPECT_TRUE(pictures_.Exists("screen-2.json"));
  EXPECT_NE(pictures_.Read("screen-1.json").find("\"A"), std::string::npos);
}

TEST_F(WindowDeviceTest, ClosingTheWindowEndsTheProgramCleanly) {
  WindowRig rig(Options(), pictures_);
  bool returned = false;
  const int status = RunInWindow(rig.device, "test", [&] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    rig.machine.WaitKey();
    returned = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(returned);
}

TEST_F(WindowDeviceTest, AFailureIsOneLineOnStandardErrorAndStatus1) {
  WindowRig rig(Options(), pictures_);
  ::testing::internal::CaptureStderr();
  const int status =
      RunInWindow(rig.device, "lvtest", [] { throw FatalError("the error report\nfailed"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lvtest: the error report failed\n");
  EXPECT_EQ(status, 1);
}

TEST_F(WindowDeviceTest, WithoutFontsOrADisplayNothingRuns) {
  test::TempDir empty;
  WindowDevice no_fonts(WindowOptions{.font_folder = empty.path()});
  bool ran = false;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunInWindow(no_fonts, "lvtest", [&] { ran = true; }), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("lvtest: no 8 x 16 console font"),
            std::string::npos);

  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string saved_driver = driver != nullptr ? driver : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  WindowDevice no_display(Options());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunInWindow(no_display, "lvtest", [&] { ran = true; }), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("lvtest: cannot open a window"),
            std::string::npos);
  if (saved_driver.empty()) {
    unsetenv("SDL_VIDEODRIVER");
  } else {
    setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
  }
  EXPECT_FALSE(ran);
}

TEST_F(WindowDeviceTest, RunCommandReturnsTheCommandsStatus) {
  WindowRig rig(Options(), pictures_);
  RunInWindow(rig.device, "test", [&] {
    EXPECT_EQ(rig.machine.RunCommand("exit 7"), 7);
    EXPECT_EQ(rig.machine.RunCommand("true"), 0);
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, AProgramThatCannotStartIsFileNotFoundAndTheWindowStays) {
  WindowRig rig(Options(), pictures_);
  const int status = RunInWindow(rig.device, "test", [&] {
    try {
      rig.machine.console().WithDeviceHandedOver(HandOver::kProgram, [&] {
        rig.host.StartProgram(fonts_.PathOf("no-such-program"), "NOSUCH");
      });
      ADD_FAILURE() << "StartProgram returned";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kFileNotFound);
    }
    PushText("k");
    EXPECT_EQ(rig.machine.WaitKey(), "k");
    throw ProgramExit{4};
  });
  EXPECT_EQ(status, 4);
}

}  // namespace
}  // namespace lv
