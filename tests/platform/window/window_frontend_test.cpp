// The window front end in a real window: under Xvfb when it is installed (a private display
// started for the test), else SDL's offscreen video driver. No sound is made: SDL's dummy sound
// driver takes the samples.
#include "platform/frontends/window/window.h"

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
#include "tests/platform/window/psf_fixture.h"
#include "tests/support/driver.h"

// In a sanitizer build: D-Bus, which SDL talks to for the input method and the screen saver,
// keeps allocations for the life of the process; they are no leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace lv {
namespace {

// A display of our own for the test process: Xvfb on the first free display number, which it
// tells through -displayfd once it accepts clients. Bounded: gives up after a few seconds.
class PrivateDisplay : public ::testing::Environment {
 public:
  // SDL reads these variables when it starts its audio and video, so they must be set before the
  // first window opens; a global environment's SetUp runs before the first test.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!StartXvfb()) {
      // Both variables change together: a DISPLAY inherited from the shell is dropped, and SDL is
      // told by name to draw offscreen.
      unsetenv("DISPLAY");
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
  }
  // StartXvfb calls this too when the server gives no number. Waiting after the signal reaps the
  // child, and setting pid_ back to -1 makes a second call do nothing.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  // Returns true only once the server has reported its display number; on every false return
  // DISPLAY and SDL_VIDEODRIVER are left as they were.
  bool StartXvfb() {
    const char* const candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    const char* xvfb = nullptr;
    for (const char* c : candidates) {
      // There is no break, so the last executable candidate wins: with both installed, the one
      // under /usr/local/bin is used.
      if (::access(c, X_OK) == 0) xvfb = c;
    }
    if (xvfb == nullptr) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      // The server's standard streams go to /dev/null, so that its messages do not mix with the
      // test's output.
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // A descriptor from pipe() stays open across exec under the same number, so the server can
      // be handed it as text. If exec fails, _exit ends the child without running the test
      // process's exit handlers.
      const std::string fd = std::to_string(fds[1]);
      ::execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    // The parent has closed its own write end by now, so a child that dies makes read return 0 and
    // ends the loop instead of leaving it waiting. The 10000 ms limit holds for each byte, not for
    // the whole answer. An answer of "99" and a newline gives number "99" and DISPLAY ":99".
    while (pid_ > 0 && ::poll(&in, 1, 10000) == 1) {
      char c;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    // An empty number covers a failed fork, a failed exec and a timeout alike; TearDown copes with
    // all three, since it acts only on a positive pid_.
    if (number.empty()) {
      TearDown();
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // A driver name inherited from the shell would keep SDL from choosing the X display just set.
    unsetenv("SDL_VIDEODRIVER");
    return true;
  }

  // Positive while a server is running; -1 before the start, after TearDown and when fork fails.
  pid_t pid_ = -1;
};

// Registered during static initialization, so it is in place before the tests run. The framework
// owns the object and deletes it; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// Events as the window system would send them.
void PushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The modifiers travel in the event alone; SDL's own keyboard state does not change. No text event
// follows a key pushed this way, so printable characters go through PushText.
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
  // SDL numbers windows upwards from 1 and each test opens its own, so the live window's id grows
  // as tests run; the ids of closed windows give null.
  for (Uint32 id = 1; id < 256 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  // The marker has its top byte set, so it can never equal a 0xRRGGBB colour and a comparison with
  // one fails.
  if (window == nullptr) return 0xDEADBEEF;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || x >= surface->w || y >= surface->h) return 0xDEADBEEF;
  SDL_LockSurface(surface);
  // Rows are pitch bytes apart, which may be more than the width times the bytes per pixel.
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

class WindowFrontEndTest : public ::testing::Test {
 protected:
  // The font has one glyph, 16 rows high, for 'A'; that is why the drawing test puts an 'A' on the
  // screen.
  WindowFrontEndTest() {
    fonts_.Write("default8x16.psf.gz",
                 window::testing::MakePsf1(16, {{U'A', window::testing::TestA()}}));
  }

  WindowOptions Options() const {
    return WindowOptions{
        .scale = 1, .font_folder = fonts_.path(), .picture_folder = pictures_.path()};
  }

  test::TempDir fonts_;
  test::TempDir pictures_;
};

TEST_F(WindowFrontEndTest, KeysComeOutAsThePcKeys) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  // All events up to "z" are queued before the first WaitKey, so the loop also checks that text
  // and key events come out in the order they went in.
  const int status = RunInWindow(front, "test", [&] {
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
      EXPECT_EQ(KeyName(front.WaitKey()), KeyName(want));
    }
    // With the queue used up, PollKey gives an empty key at once where WaitKey would wait.
    EXPECT_EQ(front.PollKey(), "");
    PushText("q");
    EXPECT_EQ(front.PollKey(), "q");
    // The number thrown becomes RunInWindow's result, which the test checks below.
    throw ProgramExit{3};
  });
  EXPECT_EQ(status, 3);
}

TEST_F(WindowFrontEndTest, ControlKeys) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  const int status = RunInWindow(front, "test", [&] {
    PushKey(SDLK_TAB, KMOD_LSHIFT);
    PushKey(SDLK_h, KMOD_LCTRL);
    EXPECT_EQ(KeyName(front.WaitKey()), KeyName(ExtendedKey(15)));  // Shift+Tab
    EXPECT_EQ(KeyName(front.WaitKey()), KeyName("\b"));             // Ctrl+H
    PushKey(SDLK_c, KMOD_LCTRL);  // ends the program, as in the terminal
    // This call must not return: Ctrl+C unwinds out of the body, and the status is 130, the
    // shell's 128 plus SIGINT's 2.
    front.WaitKey();
    ADD_FAILURE() << "Ctrl+C came out as a key";
  });
  EXPECT_EQ(status, 130);
}

TEST_F(WindowFrontEndTest, KeysTypedDuringATuneAreKept) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  RunInWindow(front, "test", [&] {
    // Queued before any sound starts, so the tune and the beep both have the chance to swallow it.
    PushText("k");
    front.PlayTune("MFL64A", {Note{440.0, 0.01, 0.005}}, true);
    front.Beep();
    EXPECT_EQ(front.WaitKey(), "k");
    throw ProgramExit{0};
  });
}

TEST_F(WindowFrontEndTest, PresentDrawsTheModelIntoTheFrameAndTheWindow) {
  WindowOptions options = Options();
  options.scale = 2;
  WindowFrontEnd front(options);
  Screen screen;
  front.Attach(screen);
  const int status = RunInWindow(front, "test", [&] {
    // A visible cursor could change pixels of the cell compared below.
    screen.SetCursorVisible(false);
    screen.PutCell(1, 1, 'A', 0x4F);  // white on red
    front.Present();
    // 80 columns of 8 pixels and 25 rows of 16. The indexes into Frame below count on a row of
    // 640, so a wrong size stops the body here.
    ASSERT_EQ(front.FrameWidth(), 640);
    ASSERT_EQ(front.FrameHeight(), 400);
    const std::vector<std::uint8_t> a = window::testing::TestA();
    for (int r = 0; r < 16; ++r) {
      for (int b = 0; b < 8; ++b) {
        // The highest bit of a glyph byte is the leftmost pixel. Attribute 0x4F gives set bits its
        // low half, white, and clear bits its high half, red.
        const bool on = (a[r] & (0x80 >> b)) != 0;
        const std::uint32_t colour = on ? 0xFFFFFFu : 0xAA0000u;
        EXPECT_EQ(front.Frame()[static_cast<std::size_t>(r) * 640 + b], colour) << r << "," << b;
        // Each frame pixel is 2 x 2 in the window.
        EXPECT_EQ(WindowPixel(2 * b + 1, 2 * r + 1), colour) << r << "," << b;
      }
    }
    screen.SetMode(2);
    // Mode 2 has 200 rows shown on 400, so pixel (320, 100) fills frame rows 200 and 201. At scale
    // 2 that starts at window pixel (640, 400); window row 398 falls in frame row 199, which
    // belongs to pixel row 99 and stays black.
    screen.Pixels().Set(320, 100, 1);
    screen.Touch();
    front.Present();
    EXPECT_EQ(front.Frame()[200u * 640 + 320], 0xFFFFFFu);
    EXPECT_EQ(front.Frame()[201u * 640 + 320], 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(640, 400), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(640, 398), 0x000000u);
    throw ProgramExit{0};
  });
  EXPECT_EQ(status, 0);
}

TEST_F(WindowFrontEndTest, F12SavesAScreenPictureAndIsNoKey) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  screen.Write("A", false);
  RunInWindow(front, "test", [&] {
    // The text after F12 gives WaitKey something to return: getting "x" shows that F12 was handled
    // on the way and not handed out. The second round checks that a new picture gets the next
    // number.
    PushKey(SDLK_F12);
    PushText("x");
    EXPECT_EQ(front.WaitKey(), "x");
    PushKey(SDLK_F12);
    PushText("y");
    EXPECT_EQ(front.WaitKey(), "y");
    throw ProgramExit{0};
  });
  EXPECT_TRUE(pictures_.Exists("screen-1.json"));
  EXPECT_TRUE(pictures_.Exists("screen-2.json"));
  EXPECT_NE(pictures_.Read("screen-1.json").find("\"A"), std::string::npos);
}

TEST_F(WindowFrontEndTest, ClosingTheWindowEndsTheProgramCleanly) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  bool returned = false;
  const int status = RunInWindow(front, "test", [&] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    front.WaitKey();
    // Reached only if WaitKey comes back, which a close request must prevent.
    returned = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(returned);
}

TEST_F(WindowFrontEndTest, AFailureIsOneLineOnStandardErrorAndStatus1) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  ::testing::internal::CaptureStderr();
  const int status =
      RunInWindow(front, "lvtest", [] { throw FatalError("the error report\nfailed"); });
  // The line break inside the message comes out as a space, which keeps the report to one line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lvtest: the error report failed\n");
  EXPECT_EQ(status, 1);
}

TEST_F(WindowFrontEndTest, WithoutFontsOrADisplayNothingRuns) {
  test::TempDir empty;
  WindowFrontEnd no_fonts(WindowOptions{.font_folder = empty.path()});
  bool ran = false;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunInWindow(no_fonts, "lvtest", [&] { ran = true; }), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("lvtest: no 8 x 16 console font"),
            std::string::npos);

  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. The value is put back
  // below because later tests in this process need the working driver.
  const std::string saved_driver = driver != nullptr ? driver : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  WindowFrontEnd no_display(Options());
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

TEST_F(WindowFrontEndTest, RunCommandReturnsTheCommandsStatus) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  RunInWindow(front, "test", [&] {
    // The result is the exit code itself, 7, not the raw wait status, which would be 1792.
    EXPECT_EQ(front.RunCommand("exit 7"), 7);
    EXPECT_EQ(front.RunCommand("true"), 0);
    throw ProgramExit{0};
  });
}

TEST_F(WindowFrontEndTest, AProgramThatCannotStartIsFileNotFoundAndTheWindowStays) {
  WindowFrontEnd front(Options());
  Screen screen;
  front.Attach(screen);
  const int status = RunInWindow(front, "test", [&] {
    try {
      front.StartProgram(fonts_.PathOf("no-such-program"), "NOSUCH");
      ADD_FAILURE() << "StartProgram returned";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kFileNotFound);
    }
    // A key that still arrives after the failed start shows that the window is open and taking
    // events; status 4 then tells this ending from a failure's 1.
    PushText("k");
    EXPECT_EQ(front.WaitKey(), "k");
    throw ProgramExit{4};
  });
  EXPECT_EQ(status, 4);
}

}  // namespace
}  // namespace lv
