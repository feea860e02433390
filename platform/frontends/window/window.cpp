#include "platform/frontends/window/window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/frontends/window/window_scale.h"
#include "platform/frontends/window/x11_title.h"
#include "platform/frontends/window/x11_watch.h"
#include "platform/programs.h"
#include "platform/raster/font.h"
#include "platform/raster/frame.h"
#include "platform/raster/gzip_file.h"
#include "platform/square_wave.h"

namespace lv {
namespace {

// The smallest window the user can make; in a window smaller than the frame the picture
// shrinks.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 200;

// The video drivers of the displays the environment names: X where DISPLAY is set, Wayland
// where WAYLAND_DISPLAY is. Without either SDL would fall back on a driver that shows nothing
// and the program would run unseen; asked for these only, it opens no window there.
std::string DisplayDrivers() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  std::string drivers;
  if (set("DISPLAY")) drivers = "x11";
  if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Why no window could be opened, in the user's terms: SDL's reason where the user named the
// driver, else what the environment lacks.
std::string NoDisplay(const std::string& reason) {
  const std::string drivers = DisplayDrivers();
  if (std::getenv("SDL_VIDEODRIVER") != nullptr || drivers.find("wayland") != std::string::npos)
    return "cannot open a window: " + reason;
  if (drivers.empty())
    return "cannot open a window: no display (DISPLAY is not set); run the program in a terminal";
  return std::string("cannot open a window: no display answers at DISPLAY=") +
         std::getenv("DISPLAY");
}

// While a library writes its failures to standard error itself (the sound libraries SDL loads
// do, when there is no sound device): those lines go nowhere. A missing sound device is no
// error of the program's, which runs silent.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// The keys that bring no text (the text of printable keys comes as text input, already in the
// keyboard's layout). The keypad's keys count only while Num Lock is off.
struct KeyMapping {
  SDL_Keycode sym;
  KeyId key;
  bool keypad;
};
constexpr KeyMapping kKeyMap[] = {
    {SDLK_RETURN, KeyId::kEnter, false},  {SDLK_KP_ENTER, KeyId::kEnter, false},
    {SDLK_ESCAPE, KeyId::kEsc, false},    {SDLK_BACKSPACE, KeyId::kBackspace, false},
    {SDLK_TAB, KeyId::kTab, false},       {SDLK_HOME, KeyId::kHome, false},
    {SDLK_UP, KeyId::kUp, false},         {SDLK_PAGEUP, KeyId::kPgUp, false},
    {SDLK_LEFT, KeyId::kLeft, false},     {SDLK_RIGHT, KeyId::kRight, false},
    {SDLK_END, KeyId::kEnd, false},       {SDLK_DOWN, KeyId::kDown, false},
    {SDLK_PAGEDOWN, KeyId::kPgDn, false}, {SDLK_INSERT, KeyId::kInsert, false},
    {SDLK_DELETE, KeyId::kDel, false},    {SDLK_F1, KeyId::kF1, false},
    {SDLK_F2, KeyId::kF2, false},         {SDLK_F3, KeyId::kF3, false},
    {SDLK_F4, KeyId::kF4, false},         {SDLK_F5, KeyId::kF5, false},
    {SDLK_F6, KeyId::kF6, false},         {SDLK_F7, KeyId::kF7, false},
    {SDLK_F8, KeyId::kF8, false},         {SDLK_F9, KeyId::kF9, false},
    {SDLK_F10, KeyId::kF10, false},       {SDLK_F12, KeyId::kF12, false},
    {SDLK_KP_7, KeyId::kHome, true},      {SDLK_KP_8, KeyId::kUp, true},
    {SDLK_KP_9, KeyId::kPgUp, true},      {SDLK_KP_4, KeyId::kLeft, true},
    {SDLK_KP_6, KeyId::kRight, true},     {SDLK_KP_1, KeyId::kEnd, true},
    {SDLK_KP_2, KeyId::kDown, true},      {SDLK_KP_3, KeyId::kPgDn, true},
    {SDLK_KP_0, KeyId::kInsert, true},    {SDLK_KP_PERIOD, KeyId::kDel, true},
};

// The window's own keys, which toggle full screen: F11 and Alt+Enter. They never reach the
// program.
bool IsFullScreenKey(const SDL_Keysym& keysym) {
  if (keysym.sym == SDLK_F11) return true;
  return (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT);
}

// The event of a key press that brings no text, if any.
std::optional<InputEvent> EventOfPress(const SDL_Keysym& keysym) {
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & KMOD_ALT) == 0;
  if (ctrl && keysym.sym == SDLK_c) return InputEvent{InputEvent::Kind::kInterrupt, {}};
  if (keysym.sym == SDLK_TAB && (keysym.mod & KMOD_SHIFT))
    return InputEvent{InputEvent::Kind::kKey, keys::kShiftTab};
  const bool numlock = (keysym.mod & KMOD_NUM) != 0;
  for (const KeyMapping& mapping : kKeyMap) {
    if (mapping.sym == keysym.sym && !(mapping.keypad && numlock))
      return InputEvent{InputEvent::Kind::kKey, KeyOf(mapping.key)};
  }
  if (ctrl && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    // Ctrl and a letter: the control character, as the PC keyboard gives it.
    return InputEvent{InputEvent::Kind::kKey, Key(1, static_cast<char>(keysym.sym - SDLK_a + 1))};
  }
  return std::nullopt;
}

}  // namespace

struct WindowDevice::Impl {
  explicit Impl(WindowOptions opts) : options(std::move(opts)) {
    options.scale = std::clamp(options.scale, 0, 8);
  }

  WindowOptions options;
  std::string program = "lvsimu";
  std::string subject;  // what the program has open, code page 437
  std::optional<raster::FontSet> fonts;
  raster::Frame frame;
  SDL_Window* sdl_window = nullptr;
  SDL_AudioDeviceID audio = 0;
  // The window's size as a multiple of the frame's while the window has the size last asked
  // for: a mode with more pixel rows gets a taller window. A size the user (or the window
  // manager) gave the window is kept, whatever the frame does, and a window manager that keeps
  // its own size is not asked over and over.
  double scale = 1;
  int asked_width = 0;
  int asked_height = 0;
  // The window's size before it went full screen, to go back to.
  int windowed_width = 0;
  int windowed_height = 0;
  // The frame at the window's scale, made again only when the frame or its size changed.
  std::vector<std::uint32_t> scaled;
  int scaled_width = 0;
  int scaled_height = 0;
  bool scaled_stale = true;
  // What the frame shows, so that it is drawn again only when the model changed.
  std::uint64_t drawn_version = 0;
  bool drawn_once = false;

  std::string Title() const {
    return subject.empty() ? program : program + " \u2014 " + cp437::ToUtf8(subject);
  }

  bool LoadFonts(std::string& error) {
    if (!fonts) {
      fonts = raster::LoadConsoleFonts(options.font_folder, error);
    }
    return fonts.has_value();
  }

  bool Open(std::string& error) {
    if (sdl_window != nullptr) return true;
    // The frame is drawn in software and copied to the window as it stands: no 3D driver is
    // needed (or woken) for that.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A driver the user names is the user's choice.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      const std::string drivers = DisplayDrivers();
      if (drivers.empty()) {
        error = NoDisplay("no display");
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    x11::InstallHandlers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = NoDisplay(SDL_GetError());
      return false;
    }
    scale = options.scale > 0 ? options.scale : FirstScale();
    asked_width = static_cast<int>(std::lround(raster::kFrameWidth * scale));
    asked_height = static_cast<int>(std::lround(raster::kTextFrameHeight * scale));
    sdl_window =
        SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         asked_width, asked_height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (sdl_window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      SDL_Quit();
      return false;
    }
    SDL_SetWindowMinimumSize(sdl_window, kMinimumWidth, kMinimumHeight);
    x11::SetTitle(sdl_window, Title());
    x11::Watch(sdl_window);
    SDL_StartTextInput();
    OpenAudio();
    drawn_once = false;
    return true;
  }

  // The first window's scale, by the desktop's usable area; 1 where that is not known.
  static double FirstScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return FirstWindowScale(usable.w, usable.h);
  }

  // Without a sound device the tunes are not heard, but take their time all the same.
  void OpenAudio() {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = kSpeakerSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
  }

  void Close() {
    if (audio != 0) SDL_CloseAudioDevice(audio);
    audio = 0;
    if (x11::ConnectionLost()) {
      // The window went with the connection; the process ends without asking the server.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sdl_window = nullptr;
      return;
    }
    if (sdl_window != nullptr) SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    x11::Unwatch();
    SDL_Quit();
  }

  bool FullScreen() const {
    return sdl_window != nullptr && (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN) != 0;
  }

  // The desktop's full screen, no change of video mode. Back from it the window gets its size
  // again, also where no window manager keeps it.
  void ToggleFullScreen() {
    if (FullScreen()) {
      SDL_SetWindowFullscreen(sdl_window, 0);
      SDL_SetWindowSize(sdl_window, windowed_width, windowed_height);
    } else {
      SDL_GetWindowSize(sdl_window, &windowed_width, &windowed_height);
      SDL_SetWindowFullscreen(sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }

  // Draws the model into the frame when it changed, and copies the frame to the window.
  void Show(const Screen& screen) {
    if (!fonts) return;
    if (!drawn_once || screen.Version() != drawn_version) {
      raster::RenderFrame(screen, *fonts, frame);
      scaled_stale = true;
      drawn_version = screen.Version();
      drawn_once = true;
    }
    if (sdl_window != nullptr) Blit();
  }

  void Blit() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl_window, &width, &height);
    if (!FullScreen() && width == asked_width && height == asked_height) {
      const int want_w = static_cast<int>(std::lround(frame.width * scale));
      const int want_h = static_cast<int>(std::lround(frame.height * scale));
      if (want_w != asked_width || want_h != asked_height) {
        SDL_SetWindowSize(sdl_window, want_w, want_h);
        asked_width = want_w;
        asked_height = want_h;
      }
    }
    SDL_Surface* target = SDL_GetWindowSurface(sdl_window);
    if (target == nullptr) return;
    // The frame at its scale, centred on black; each window pixel shows the frame pixel it
    // falls in.
    const double fit = FitScale(frame.width, frame.height, target->w, target->h);
    const int w = std::max(1, static_cast<int>(std::lround(frame.width * fit)));
    const int h = std::max(1, static_cast<int>(std::lround(frame.height * fit)));
    if (scaled_stale || w != scaled_width || h != scaled_height) Scale(w, h);
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(scaled.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect at{(target->w - w) / 2, (target->h - h) / 2, w, h};
    SDL_BlitSurface(source, nullptr, target, &at);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(sdl_window);
  }

  // The frame at w x h: each pixel shows the frame pixel it falls in (rows that fall in the same
  // frame row are copies of the one before).
  void Scale(int w, int h) {
    scaled.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<int> column(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] = x * frame.width / w;
    int previous_row = -1;
    for (int y = 0; y < h; ++y) {
      const int row = y * frame.height / h;
      std::uint32_t* to = scaled.data() + static_cast<std::size_t>(y) * w;
      if (row == previous_row) {
        std::copy_n(to - w, w, to);
        continue;
      }
      const std::uint32_t* from = frame.pixels.data() + static_cast<std::size_t>(row) * frame.width;
      for (int x = 0; x < w; ++x) to[x] = from[column[static_cast<std::size_t>(x)]];
      previous_row = row;
    }
    scaled_width = w;
    scaled_height = h;
    scaled_stale = false;
  }

  void Take(const SDL_Event& event, std::vector<InputEvent>& events) {
    switch (event.type) {
      case SDL_QUIT:
        events.push_back({InputEvent::Kind::kClose, {}});
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          events.push_back({InputEvent::Kind::kClose, {}});
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                   event.window.event == SDL_WINDOWEVENT_RESTORED) {
          events.push_back({InputEvent::Kind::kRedraw, {}});
        }
        break;
      case SDL_SYSWMEVENT:
        x11::Take(event);
        break;
      case SDL_TEXTINPUT:
        for (char32_t cp : cp437::Utf8CodePoints(event.text.text)) {
          std::optional<std::uint8_t> code = cp437::FromUnicode(cp);
          if (code && *code >= 32)
            events.push_back({InputEvent::Kind::kKey, Key(1, static_cast<char>(*code))});
        }
        break;
      case SDL_KEYDOWN:
        if (IsFullScreenKey(event.key.keysym)) {
          if (!event.key.repeat) ToggleFullScreen();
        } else if (std::optional<InputEvent> press = EventOfPress(event.key.keysym)) {
          events.push_back(std::move(*press));
        }
        break;
      default:
        break;
    }
  }
};

WindowDevice::WindowDevice(WindowOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

WindowDevice::~WindowDevice() {
  if (impl_->sdl_window != nullptr) impl_->Close();
}

// Another machine's screen (or this one's again after it) is drawn afresh: two screens may
// have come to the same version.
void WindowDevice::Attach(const Screen& /*screen*/) { impl_->drawn_once = false; }

void WindowDevice::Show(const Screen& screen) { impl_->Show(screen); }

void WindowDevice::Wait(std::optional<double> timeout, std::vector<InputEvent>& events) {
  if (impl_->sdl_window == nullptr) {
    if (!timeout) throw FatalError("no window to read keys from");
    SDL_Delay(static_cast<Uint32>(std::min(std::ceil(*timeout * 1000.0), 1e9)));
    return;
  }
  SDL_Event event;
  const bool got =
      !timeout ? SDL_WaitEvent(&event) == 1
      : *timeout <= 0
          ? SDL_PollEvent(&event) == 1
          : SDL_WaitEventTimeout(
                &event, static_cast<int>(std::min(std::ceil(*timeout * 1000.0), 1e9))) == 1;
  if (!got) {
    if (!timeout) throw FatalError(std::string("the window's events failed: ") + SDL_GetError());
    return;
  }
  impl_->Take(event, events);
  while (SDL_PollEvent(&event) == 1) impl_->Take(event, events);
}

int WindowDevice::SampleRate() const { return impl_->audio != 0 ? kSpeakerSampleRate : 0; }

void WindowDevice::QueueSamples(std::span<const std::int16_t> samples) {
  if (impl_->audio != 0 && !samples.empty())
    SDL_QueueAudio(impl_->audio, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}

void WindowDevice::PlayCue(std::span<const std::int16_t> samples) { QueueSamples(samples); }

void WindowDevice::SetTitle(std::string_view subject) {
  // The menu says what is open each time it is shown; the window system hears of changes only.
  if (subject == impl_->subject) return;
  impl_->subject = subject;
  if (impl_->sdl_window != nullptr) {
    SDL_SetWindowTitle(impl_->sdl_window, impl_->Title().c_str());
    x11::SetTitle(impl_->sdl_window, impl_->Title());
  }
}

void WindowDevice::Release(HandOver why) {
  // A program started in this one's place gets the display to itself; a command runs beside
  // the window, in the terminal the program was started from.
  if (why == HandOver::kProgram) impl_->Close();
}

void WindowDevice::Reclaim(HandOver why) {
  if (why == HandOver::kProgram) {
    std::string error;
    if (!impl_->Open(error)) throw FatalError("cannot open the window again: " + error);
    return;
  }
  if (impl_->sdl_window != nullptr) {
    // Keys pressed in the window while the command ran were not meant for the program.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  }
}

const std::vector<std::uint32_t>& WindowDevice::Frame() const { return impl_->frame.pixels; }
int WindowDevice::FrameWidth() const { return impl_->frame.width; }
int WindowDevice::FrameHeight() const { return impl_->frame.height; }

int RunInWindow(WindowDevice& device, const std::string& program_name,
                const std::function<void()>& program) {
  WindowDevice::Impl& impl = *device.impl_;
  impl.program = program_name;
  std::string error;
  if (!impl.LoadFonts(error) || !impl.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), OneLine(error).c_str());
    return 1;
  }
  const int status = RunToExit(program, error);
  impl.Close();
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
