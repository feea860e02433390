#include "platform/frontends/window/window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/frontends/window/font.h"
#include "platform/frontends/window/frame.h"
#include "platform/frontends/window/square_wave.h"
#include "platform/programs.h"
#include "platform/snapshot.h"

namespace lv {
namespace {

using Clock = std::chrono::steady_clock;

// At most this often PollKey shows the screen, so a plot grows while the user watches.
constexpr auto kPollPresentInterval = std::chrono::milliseconds(33);

// Extended keys by their scan codes.
constexpr unsigned char kScanF1 = 59;
constexpr unsigned char kScanF11 = 133;
constexpr unsigned char kScanF12 = 134;
constexpr unsigned char kScanInsert = 82;
constexpr unsigned char kScanShiftTab = 15;

// The largest window scale tried when the scale is chosen to fit the desktop.
constexpr int kMaxAutoScale = 4;

// The PC key of a key press that brings no text (the text of printable keys comes as text
// input, already in the keyboard's layout).
std::optional<Key> KeyOfPress(const SDL_Keysym& keysym) {
  const bool numlock = (keysym.mod & KMOD_NUM) != 0;
  switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return keys::kEnter;
    case SDLK_ESCAPE:
      return keys::kEsc;
    case SDLK_BACKSPACE:
      return keys::kBackspace;
    case SDLK_TAB:
      return (keysym.mod & KMOD_SHIFT) ? ExtendedKey(kScanShiftTab) : keys::kTab;
    case SDLK_HOME:
      return keys::kHome;
    case SDLK_UP:
      return keys::kUp;
    case SDLK_PAGEUP:
      return keys::kPgUp;
    case SDLK_LEFT:
      return keys::kLeft;
    case SDLK_RIGHT:
      return keys::kRight;
    case SDLK_END:
      return keys::kEnd;
    case SDLK_DOWN:
      return keys::kDown;
    case SDLK_PAGEDOWN:
      return keys::kPgDn;
    case SDLK_INSERT:
      return ExtendedKey(kScanInsert);
    case SDLK_DELETE:
      return keys::kDel;
    case SDLK_F11:
      return ExtendedKey(kScanF11);
    case SDLK_F12:
      return ExtendedKey(kScanF12);
    default:
      break;
  }
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10)
    return ExtendedKey(static_cast<unsigned char>(kScanF1 + (keysym.sym - SDLK_F1)));
  if (!numlock) {
    // The keypad's cursor keys while Num Lock is off.
    switch (keysym.sym) {
      case SDLK_KP_7:
        return keys::kHome;
      case SDLK_KP_8:
        return keys::kUp;
      case SDLK_KP_9:
        return keys::kPgUp;
      case SDLK_KP_4:
        return keys::kLeft;
      case SDLK_KP_6:
        return keys::kRight;
      case SDLK_KP_1:
        return keys::kEnd;
      case SDLK_KP_2:
        return keys::kDown;
      case SDLK_KP_3:
        return keys::kPgDn;
      case SDLK_KP_0:
        return ExtendedKey(kScanInsert);
      case SDLK_KP_PERIOD:
        return keys::kDel;
      default:
        break;
    }
  }
  if ((keysym.mod & KMOD_CTRL) && !(keysym.mod & KMOD_ALT) && keysym.sym >= SDLK_a &&
      keysym.sym <= SDLK_z) {
    // Ctrl and a letter: the control character, as the PC keyboard gives it.
    return Key(1, static_cast<char>(keysym.sym - SDLK_a + 1));
  }
  return std::nullopt;
}

// Decodes UTF-8 text input into code points; malformed bytes are skipped.
std::vector<char32_t> CodePoints(const char* text) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    int extra = *p < 0x80           ? 0
                : (*p >> 5) == 0x6  ? 1
                : (*p >> 4) == 0xE  ? 2
                : (*p >> 3) == 0x1E ? 3
                                    : -1;
    if (extra < 0) {
      ++p;
      continue;
    }
    char32_t cp = extra == 0 ? *p : (*p & (0x3F >> extra));
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
    }
    if (ok) out.push_back(cp);
  }
  return out;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

struct WindowFrontEnd::Impl {
  explicit Impl(WindowOptions opts) : options(std::move(opts)) {
    options.scale = std::clamp(options.scale, 0, 8);
  }

  WindowOptions options;
  std::string title = "lvsimu";
  const Screen* screen = nullptr;
  std::optional<window::FontSet> fonts;
  window::Frame frame;
  SDL_Window* sdl_window = nullptr;
  SDL_AudioDeviceID audio = 0;
  int scale = 1;
  // The window size last asked for: asked again only when the frame's size changes, so that a
  // window manager that keeps its own size is not asked over and over.
  int asked_width = 0;
  int asked_height = 0;
  std::deque<Key> held;  // keys typed but not handed out yet (during a tune)

  std::uint64_t presented_version = 0;
  bool presented_cursor_visible = true;
  bool presented_once = false;
  Clock::time_point last_present = Clock::now() - std::chrono::seconds(1);
  // When the sound queued so far ends.
  Clock::time_point sound_end = Clock::now();

  bool LoadFonts(std::string& error) {
    if (!fonts) fonts = window::LoadFontSet(options.font_folder, error);
    return fonts.has_value();
  }

  bool Open(std::string& error) {
    if (sdl_window != nullptr) return true;
    // The frame is drawn in software and copied to the window as it stands: no 3D driver is
    // needed (or woken) for that.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot open a window (no display?): ") + SDL_GetError();
      return false;
    }
    scale = options.scale > 0 ? options.scale : ScaleToFitDesktop();
    asked_width = window::kFrameWidth * scale;
    asked_height = window::kTextFrameHeight * scale;
    sdl_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  asked_width, asked_height, SDL_WINDOW_SHOWN);
    if (sdl_window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      SDL_Quit();
      return false;
    }
    SDL_StartTextInput();
    OpenAudio();
    presented_once = false;
    return true;
  }

  // The largest whole scale at which the tallest frame (480 rows) fits the desktop's usable
  // area; 1 when that is not known.
  static int ScaleToFitDesktop() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int fit = 1;
    while (fit < kMaxAutoScale && window::kFrameWidth * (fit + 1) <= usable.w &&
           window::kTallestFrameHeight * (fit + 1) <= usable.h)
      ++fit;
    return fit;
  }

  // Without a sound device the tunes are not heard, but take their time all the same.
  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = window::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
  }

  void Close() {
    if (audio != 0) SDL_CloseAudioDevice(audio);
    audio = 0;
    if (sdl_window != nullptr) SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    SDL_Quit();
  }

  // Draws the model into the frame when it changed, and shows the frame in the window when it
  // changed or when `show` asks (the window was uncovered).
  void Present(bool show) {
    if (screen == nullptr || !fonts) return;
    const bool changed = !presented_once || screen->Version() != presented_version ||
                         screen->CursorVisible() != presented_cursor_visible;
    if (changed) {
      window::RenderFrame(*screen, *fonts, frame);
      presented_version = screen->Version();
      presented_cursor_visible = screen->CursorVisible();
      presented_once = true;
    }
    last_present = Clock::now();
    if ((changed || show) && sdl_window != nullptr) Show();
  }

  void Show() {
    const int want_w = frame.width * scale;
    const int want_h = frame.height * scale;
    // A mode with more pixel rows gets a taller window, so every pixel is seen.
    if (want_w != asked_width || want_h != asked_height) {
      SDL_SetWindowSize(sdl_window, want_w, want_h);
      asked_width = want_w;
      asked_height = want_h;
    }
    SDL_Surface* target = SDL_GetWindowSurface(sdl_window);
    if (target == nullptr) return;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.width, frame.height, 32,
                                           frame.width * 4, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(sdl_window);
  }

  // F12 is the screen-picture key: the screen as it is now goes into the picture folder as
  // screen-N.json (and screen-N.pbm in a graphics mode), N the first number not yet taken.
  // The program never sees the key.
  void SavePicture() {
    if (screen == nullptr) return;
    const std::filesystem::path folder(options.picture_folder);
    int n = 1;
    while (std::filesystem::exists(folder / ("screen-" + std::to_string(n) + ".json"))) ++n;
    try {
      WriteSnapshotFiles(TakeSnapshotOf(*screen), options.picture_folder,
                         "screen-" + std::to_string(n));
    } catch (const std::exception&) {
      // A folder that cannot be written to takes no picture; the program goes on.
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramExit{0};
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramExit{0};
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
          Present(true);
        break;
      case SDL_TEXTINPUT:
        for (char32_t cp : CodePoints(event.text.text)) {
          std::optional<std::uint8_t> code = cp437::FromUnicode(cp);
          if (code && *code >= 32) held.push_back(Key(1, static_cast<char>(*code)));
        }
        break;
      case SDL_KEYDOWN: {
        std::optional<Key> key = KeyOfPress(event.key.keysym);
        if (!key) break;
        if (*key == "\x03") throw ProgramExit{130};  // Ctrl+C ends the program
        if (*key == keys::kF12) {
          SavePicture();
          break;
        }
        held.push_back(std::move(*key));
        break;
      }
      default:
        break;
    }
  }

  void Drain() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) Handle(event);
  }

  std::optional<Key> TakeKey() {
    if (held.empty()) return std::nullopt;
    Key key = std::move(held.front());
    held.pop_front();
    return key;
  }

  // Waits until `deadline`, taking in keys (kept for later) and window events meanwhile.
  void SleepUntil(Clock::time_point deadline) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      SDL_Event event;
      if (sdl_window == nullptr) {
        SDL_Delay(static_cast<Uint32>(std::min<long long>(left.count(), 1 << 30)));
        continue;
      }
      if (SDL_WaitEventTimeout(
              &event, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30))) == 1)
        Handle(event);
    }
  }

  void Play(const std::vector<Note>& notes, bool foreground) {
    const Clock::time_point now = Clock::now();
    if (sound_end < now) sound_end = now;
    sound_end += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(TotalDuration(notes)));
    if (audio != 0) {
      std::vector<std::int16_t> samples = window::SquareWave(notes);
      if (!samples.empty())
        SDL_QueueAudio(audio, samples.data(),
                       static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    }
    if (foreground) {
      Present(false);
      SleepUntil(sound_end);
    }
  }
};

WindowFrontEnd::WindowFrontEnd(WindowOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

WindowFrontEnd::~WindowFrontEnd() {
  if (impl_->sdl_window != nullptr) impl_->Close();
}

void WindowFrontEnd::Attach(const Screen& screen) {
  FrontEnd::Attach(screen);
  impl_->screen = &screen;
}

void WindowFrontEnd::Present() { impl_->Present(false); }

Key WindowFrontEnd::WaitKey() {
  for (;;) {
    if (std::optional<Key> key = impl_->TakeKey()) return *key;
    if (impl_->sdl_window == nullptr) throw FatalError("no window to read keys from");
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 1)
      throw FatalError(std::string("the window's events failed: ") + SDL_GetError());
    impl_->Handle(event);
  }
}

Key WindowFrontEnd::PollKey() {
  if (impl_->sdl_window != nullptr) impl_->Drain();
  if (Clock::now() - impl_->last_present >= kPollPresentInterval) impl_->Present(false);
  if (std::optional<Key> key = impl_->TakeKey()) return *key;
  return {};
}

void WindowFrontEnd::PlayTune(std::string_view /*music*/, const std::vector<Note>& notes,
                              bool foreground) {
  impl_->Play(notes, foreground);
}

void WindowFrontEnd::Beep() { impl_->Play({kBeepNote}, true); }

void WindowFrontEnd::StartProgram(const std::string& path, const std::string& name) {
  const bool was_open = impl_->sdl_window != nullptr;
  impl_->Close();
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  ::execv(path.c_str(), argv);
  const int error = errno;
  std::string reopen_error;
  if (was_open && !impl_->Open(reopen_error))
    throw FatalError("cannot start " + path + " nor open the window again: " + reopen_error);
  impl_->Present(true);
  throw RuntimeError(kFileNotFound, "cannot start " + path + ": " + std::strerror(error));
}

int WindowFrontEnd::RunCommand(const std::string& line) {
  const int status = RunShellCommand(line);
  if (impl_->sdl_window != nullptr) {
    // Keys pressed in the window while the command ran were not meant for the program.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    impl_->Present(true);
  }
  return status;
}

void WindowFrontEnd::Exit(int /*status*/) {
  if (impl_->sdl_window != nullptr) impl_->Close();
}

const std::vector<std::uint32_t>& WindowFrontEnd::Frame() const { return impl_->frame.pixels; }
int WindowFrontEnd::FrameWidth() const { return impl_->frame.width; }
int WindowFrontEnd::FrameHeight() const { return impl_->frame.height; }

int RunInWindow(WindowFrontEnd& front, const std::string& program_name,
                const std::function<void()>& program) {
  WindowFrontEnd::Impl& impl = *front.impl_;
  impl.title = program_name;
  std::string error;
  if (!impl.LoadFonts(error) || !impl.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), OneLine(error).c_str());
    return 1;
  }
  const int status = RunToExit(
      [&] {
        impl.Present(true);
        program();
      },
      error);
  impl.Close();
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
