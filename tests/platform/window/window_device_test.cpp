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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// After the test framework's headers: Xlib's macros (None, Bool, ...) would change them.
#include <SDL_syswm.h>
#if LV_TEST_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "platform/errors.h"
#include "platform/raster/png_pictures.h"
#include "platform/screen.h"
#include "tests/platform/raster/png_decode.h"
#include "tests/platform/raster/psf_fixture.h"
#include "tests/support/temp_dir.h"

// In a sanitizer build: D-Bus, which SDL talks to for the input method and the screen saver,
// keeps allocations for the life of the process; SDL 2.26 does not free what Xlib makes of a
// window title that is not ASCII (its stack ends in Xlib, which has no frame pointers). They
// are no leaks of ours.
// The name is LeakSanitizer's:
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\n";
}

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
      // The server keeps no descriptor of the test's but the pipe it answers on (a test's pipe
      // held open would keep that test waiting for its end).
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(fds[1], 3);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::close_range(4, ~0U, 0);
      // -noreset: a server that resets when its last client leaves refuses connections for a
      // moment, and a test that hands the window over closes it and opens it again.
      ::execl(xvfb, "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1600x1200x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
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

// The front end's window, the only one of the test process.
SDL_Window* TheWindow() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 256 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  return window;
}

// The colour the window shows at a window pixel, read back from its surface.
std::uint32_t WindowPixel(int x, int y) {
  SDL_Window* window = TheWindow();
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

// The test's display is an X server (not SDL's offscreen driver).
bool OnX() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0' && std::getenv("SDL_VIDEODRIVER") == nullptr;
}

// Sets an environment variable (or unsets it: nullptr) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A graphics screen whose pixels tell every row and column apart, with text over it.
void DrawPattern(Screen& screen, int mode) {
  screen.SetMode(mode);
  PixelPlane& pixels = screen.Pixels();
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      if ((x * 7 + y * 3) % 5 == 0 || x == y) pixels.Set(x, y, 1);
    }
  }
  screen.PutCell(2, 3, 'A', 0x0F);
  screen.Touch();
}

#if LV_TEST_X11
// The window as the X server holds it (what the screen shows), 0xRRGGBB row by row.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// The window's size as the X server has it.
std::pair<int, int> ServerSize() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {0, 0};
  XWindowAttributes attributes{};
  const Window window = XWindowOf(TheWindow());
  std::pair<int, int> size{0, 0};
  if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0)
    size = {attributes.width, attributes.height};
  XCloseDisplay(display);
  return size;
}

// A text property of the window as the X server holds it: the bytes and their type's name
// ("UTF8_STRING", "STRING", …); empty when it is not set.
std::pair<std::string, std::string> WindowProperty(const char* name) {
  std::pair<std::string, std::string> value;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return value;
  const Window window = XWindowOf(TheWindow());
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (window != 0 &&
      XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &items, &left, &data) == Success &&
      data != nullptr) {
    value.first.assign(reinterpret_cast<const char*>(data), items);
    if (char* type_name = XGetAtomName(display, type)) {
      value.second = type_name;
      XFree(type_name);
    }
  }
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return value;
}

Screenshot TakeScreenshot() {
  Screenshot shot;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return shot;
  const Window window = XWindowOf(TheWindow());
  XWindowAttributes attributes;
  if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      shot.width = attributes.width;
      shot.height = attributes.height;
      for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x)
          shot.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return shot;
}

// Lets the window system's answers arrive and the console take them (a new size is a redraw)
// until the window has the size, in SDL's view and in the server's; false when it does not get
// it within a few seconds. `meanwhile` plays another client's part.
bool AwaitWindowSize(
    Machine& machine, int width, int height, const std::function<void()>& meanwhile = [] {}) {
  for (int i = 0; i < 300; ++i) {
    meanwhile();
    machine.PollKey();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(TheWindow(), &w, &h);
    SDL_Surface* surface = SDL_GetWindowSurface(TheWindow());
    if (w == width && h == height && surface != nullptr && surface->w == width &&
        surface->h == height && ServerSize() == std::make_pair(width, height)) {
      machine.PollKey();
      machine.console().Present();
      return true;
    }
    SDL_Delay(10);
  }
  return false;
}

// A window manager's part in full screen, played by the test (its X server has none): takes
// the window's asking to go full screen and back (the desktop's _NET_WM_STATE message) and its
// changes of size, and answers them when Serve is called. Start it once the window is shown.
class FullScreenManager {
 public:
  FullScreenManager()
      : display_(XOpenDisplay(nullptr)),
        state_(XInternAtom(display_, "_NET_WM_STATE", False)),
        full_screen_(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
  }
  ~FullScreenManager() { XCloseDisplay(display_); }
  FullScreenManager(const FullScreenManager&) = delete;
  FullScreenManager& operator=(const FullScreenManager&) = delete;

  void Serve() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ConfigureRequest) {
        const XConfigureRequestEvent& asked = event.xconfigurerequest;
        XWindowChanges changes{
            asked.x,     asked.y,     asked.width, asked.height, asked.border_width,
            asked.above, asked.detail};
        XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
      } else if (event.type == MapRequest) {
        XMapWindow(display_, event.xmaprequest.window);
      } else if (event.type == ClientMessage && event.xclient.message_type == state_ &&
                 static_cast<Atom>(event.xclient.data.l[1]) == full_screen_) {
        // The action: 0 remove, 1 add, 2 toggle.
        const long action = event.xclient.data.l[0];
        SetFullScreen(event.xclient.window, action == 1 || (action == 2 && !full_));
      }
    }
    XSync(display_, False);
  }

 private:
  void SetFullScreen(Window window, bool on) {
    if (on == full_) return;
    full_ = on;
    if (on) {
      XWindowAttributes now{};
      XGetWindowAttributes(display_, window, &now);
      before_ = {now.x, now.y, now.width, now.height};
      XMoveResizeWindow(display_, window, 0, 0,
                        static_cast<unsigned>(DisplayWidth(display_, DefaultScreen(display_))),
                        static_cast<unsigned>(DisplayHeight(display_, DefaultScreen(display_))));
      XChangeProperty(display_, window, state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&full_screen_), 1);
    } else {
      XMoveResizeWindow(display_, window, before_[0], before_[1], static_cast<unsigned>(before_[2]),
                        static_cast<unsigned>(before_[3]));
      XChangeProperty(display_, window, state_, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
  }

  Display* display_;
  Atom state_;
  Atom full_screen_;
  std::array<int, 4> before_{};
  bool full_ = false;
};

// The window shows the device's frame at `scale`, centred on black: each window pixel the frame
// pixel it falls in. Returns how many pixels are otherwise.
std::size_t PixelsUnlikeTheFrame(const Screenshot& shot, const WindowDevice& device, double scale) {
  const int fw = device.FrameWidth();
  const int fh = device.FrameHeight();
  const int w = static_cast<int>(std::lround(fw * scale));
  const int h = static_cast<int>(std::lround(fh * scale));
  const int left = (shot.width - w) / 2;
  const int top = (shot.height - h) / 2;
  std::size_t unlike = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= left && x < left + w && y >= top && y < top + h;
      const std::uint32_t want =
          inside ? device.Frame()[static_cast<std::size_t>((y - top) * fh / h) * fw +
                                  static_cast<std::size_t>((x - left) * fw / w)]
                 : 0u;
      unlike += shot.pixels[static_cast<std::size_t>(y) * shot.width + x] != want;
    }
  }
  return unlike;
}
#endif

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

TEST_F(WindowDeviceTest, F12SavesAPngOfWhatTheWindowShows) {
  WindowRig rig(Options(), pictures_);
  rig.machine.console().SetPictureWriter(raster::ConsoleFontPngPictures(fonts_.path()));
  RunInWindow(rig.device, "test", [&] {
    DrawPattern(rig.machine.screen(), 2);
    rig.machine.console().Present();
    PushKey(SDLK_F12);
    PushText("x");
    EXPECT_EQ(rig.machine.WaitKey(), "x");
    const std::optional<raster::Frame> picture =
        raster::testing::DecodePng(pictures_.Read("SCREEN01.PNG"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, rig.device.FrameWidth());
    EXPECT_EQ(picture->height, rig.device.FrameHeight());
    EXPECT_TRUE(picture->pixels == rig.device.Frame());
    throw ProgramExit{0};
  });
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

// What the window shows, as the X server has it.
#if LV_TEST_X11
TEST_F(WindowDeviceTest, TheFirstWindowTakesMostOfTheDesktop) {
  if (!OnX()) GTEST_SKIP() << "no X display";
  WindowOptions options = Options();
  options.scale = 0;
  WindowRig rig(options, pictures_);
  RunInWindow(rig.device, "test", [&] {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(TheWindow(), &w, &h);
    EXPECT_EQ(w, 1280) << "twice 640 on the 1600 x 1200 display";
    EXPECT_EQ(h, 800);
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, AResizedWindowShowsThePictureAtTheScaleThatFitsCentredOnBlack) {
  if (!OnX()) GTEST_SKIP() << "no X display";
  WindowRig rig(Options(), pictures_);
  Screen& screen = rig.machine.screen();
  RunInWindow(rig.device, "test", [&] {
    SDL_SetWindowPosition(TheWindow(), 0, 0);  // all of it on the display, for the screenshots
    DrawPattern(screen, 2);
    rig.machine.console().Present();
    const struct {
      int width;
      int height;
      double scale;
    } cases[] = {
        {1000, 700, 1.5},  // 2 does not fit
        {1400, 900, 2},    // whole pixels, a border all round
        {1300, 800, 2},    // exactly as high
        {700, 500, 1},     //
        {480, 400, 0.75},  // smaller than the frame: shrunk
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
      SDL_SetWindowSize(TheWindow(), c.width, c.height);
      ASSERT_TRUE(AwaitWindowSize(rig.machine, c.width, c.height));
      const Screenshot shot = TakeScreenshot();
      ASSERT_EQ(shot.width, c.width);
      ASSERT_EQ(shot.height, c.height);
      EXPECT_EQ(PixelsUnlikeTheFrame(shot, rig.device, c.scale), 0u);
    }
    // A size the user gave the window is kept when the frame grows: the picture fits it.
    SDL_SetWindowSize(TheWindow(), 1000, 700);
    ASSERT_TRUE(AwaitWindowSize(rig.machine, 1000, 700));
    DrawPattern(screen, 12);
    rig.machine.console().Present();
    ASSERT_EQ(rig.device.FrameHeight(), 480);
    ASSERT_TRUE(AwaitWindowSize(rig.machine, 1000, 700));
    EXPECT_EQ(PixelsUnlikeTheFrame(TakeScreenshot(), rig.device, 1), 0u);
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, AWindowOfItsOwnSizeGrowsWithTheFrame) {
  if (!OnX()) GTEST_SKIP() << "no X display";
  WindowOptions options = Options();
  options.scale = 2;
  WindowRig rig(options, pictures_);
  RunInWindow(rig.device, "test", [&] {
    DrawPattern(rig.machine.screen(), 12);
    rig.machine.console().Present();
    EXPECT_TRUE(AwaitWindowSize(rig.machine, 1280, 960)) << "twice the 480 rows";
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, F11AndAltEnterToggleFullScreenAndNeverReachTheProgram) {
  if (!OnX()) GTEST_SKIP() << "no X display";
  WindowRig rig(Options(), pictures_);
  RunInWindow(rig.device, "test", [&] {
    DrawPattern(rig.machine.screen(), 2);
    rig.machine.console().Present();
    FullScreenManager manager;
    const auto serve = [&] { manager.Serve(); };
    const auto full_screen = [] {
      return (SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN) != 0;
    };
    PushKey(SDLK_F11);
    PushText("x");
    EXPECT_EQ(rig.machine.WaitKey(), "x");
    EXPECT_TRUE(full_screen());
    ASSERT_TRUE(AwaitWindowSize(rig.machine, 1600, 1200, serve));
    EXPECT_EQ(PixelsUnlikeTheFrame(TakeScreenshot(), rig.device, 2), 0u);

    PushKey(SDLK_F11);
    PushText("y");
    EXPECT_EQ(rig.machine.WaitKey(), "y");
    EXPECT_FALSE(full_screen());
    ASSERT_TRUE(AwaitWindowSize(rig.machine, 640, 400, serve)) << "back to its own size";
    EXPECT_EQ(PixelsUnlikeTheFrame(TakeScreenshot(), rig.device, 1), 0u);

    PushKey(SDLK_RETURN, KMOD_LALT);
    PushKey(SDLK_RETURN);
    EXPECT_EQ(KeyName(rig.machine.WaitKey()), KeyName(keys::kEnter)) << "only the second";
    EXPECT_TRUE(full_screen());
    EXPECT_TRUE(AwaitWindowSize(rig.machine, 1600, 1200, serve));
    PushKey(SDLK_KP_ENTER, KMOD_RALT);
    PushText("z");
    EXPECT_EQ(rig.machine.WaitKey(), "z");
    EXPECT_FALSE(full_screen());
    EXPECT_TRUE(AwaitWindowSize(rig.machine, 640, 400, serve));
    throw ProgramExit{0};
  });
}

#endif

TEST_F(WindowDeviceTest, TheTitleNamesTheProgramAndWhatItHasOpen) {
  WindowRig rig(Options(), pictures_);
  RunInWindow(rig.device, "lvsimu", [&] {
    EXPECT_STREQ(SDL_GetWindowTitle(TheWindow()), "lvsimu");
#if LV_TEST_X11
    EXPECT_EQ(WindowProperty("_NET_WM_NAME").first, "lvsimu");
#endif
    rig.device.SetTitle("SAMPLE.DBF");
    EXPECT_STREQ(SDL_GetWindowTitle(TheWindow()), "lvsimu \u2014 SAMPLE.DBF");
    rig.device.SetTitle("CAF\x90.DBF");  // code page 437: É
    EXPECT_STREQ(SDL_GetWindowTitle(TheWindow()), "lvsimu \u2014 CAF\u00c9.DBF");
#if LV_TEST_X11
    // As window managers read it: _NET_WM_NAME in UTF-8, and WM_NAME in Latin-1 for the
    // others (the dash, which it has not, as a hyphen).
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
      EXPECT_EQ(WindowProperty(name), std::make_pair(std::string("lvsimu \u2014 CAF\u00c9.DBF"),
                                                     std::string("UTF8_STRING")))
          << name;
    }
    for (const char* name : {"WM_NAME", "WM_ICON_NAME"}) {
      EXPECT_EQ(WindowProperty(name),
                std::make_pair(std::string("lvsimu - CAF\xc9.DBF"), std::string("STRING")))
          << name;
    }
#endif
    rig.device.SetTitle("");
    EXPECT_STREQ(SDL_GetWindowTitle(TheWindow()), "lvsimu");
    throw ProgramExit{0};
  });
}

TEST_F(WindowDeviceTest, WithNoDisplayAClearMessageAndNothingRunsUnseen) {
  ScopedEnv no_driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  const struct {
    const char* display;
    std::string message;
  } cases[] = {
      {nullptr, "lvtest: cannot open a window: no display (DISPLAY is not set)"},
      {"", "lvtest: cannot open a window: no display (DISPLAY is not set)"},
      {":4093", "lvtest: cannot open a window: no display answers at DISPLAY=:4093\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display != nullptr ? c.display : "unset");
    ScopedEnv display("DISPLAY", c.display);
    WindowRig rig(Options(), pictures_);
    bool ran = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunInWindow(rig.device, "lvtest", [&] { ran = true; }), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(ran);
  }
}

TEST_F(WindowDeviceTest, WithoutASoundDeviceTheProgramRunsSilentWithoutNoise) {
  ScopedEnv any_sound("SDL_AUDIODRIVER", nullptr);  // what the machine has, maybe nothing
  WindowRig rig(Options(), pictures_);
  ::testing::internal::CaptureStderr();
  const int status = RunInWindow(rig.device, "test", [&] {
    rig.machine.Beep();
    rig.machine.PlayTune("MFL64A");
    throw ProgramExit{0};
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, 0);
}

#if LV_TEST_X11
// Another client of the X server takes the window away: destroys it, or kills the connection
// it belongs to (as xkill does).
void TakeTheWindowAway(bool kill_client) {
  Display* other = XOpenDisplay(nullptr);
  if (other == nullptr) std::_Exit(90);
  const Window window = XWindowOf(TheWindow());
  if (kill_client) {
    XKillClient(other, window);
  } else {
    XDestroyWindow(other, window);
  }
  XSync(other, False);
  XCloseDisplay(other);
}

TEST_F(WindowDeviceTest, AWindowTakenAwayFromOutsideEndsTheProgramLikeAClose) {
  if (!OnX()) GTEST_SKIP() << "no X display";
  for (bool kill_client : {false, true}) {
    SCOPED_TRACE(kill_client ? "connection killed" : "window destroyed");
    // In a process of its own: Xlib's answer to a lost window, unless handled, is to end the
    // process.
    EXPECT_EXIT(
        {
          ::alarm(20);  // a program that does not notice ends here, and fails the test
          WindowRig rig(Options(), pictures_);
          const int status = RunInWindow(rig.device, "test", [&] {
            rig.machine.console().Present();
            TakeTheWindowAway(kill_client);
            rig.machine.WaitKey();
            std::_Exit(91);  // a key came from a window that is gone
          });
          std::fflush(stderr);
          std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("X Error")));
  }
}
#endif

}  // namespace
}  // namespace lv
