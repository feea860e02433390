#include "platform/frontends/window/window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/hosts/posix/signals.h"
#include "platform/programs.h"
#include "platform/raster/font.h"
#include "platform/raster/frame.h"
#include "platform/raster/gzip_file.h"
#include "platform/square_wave.h"

namespace lv {
namespace {

// The largest window scale tried when the scale is chosen to fit the desktop.
constexpr int kMaxAutoScale = 4;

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
    {SDLK_F10, KeyId::kF10, false},       {SDLK_F11, KeyId::kF11, false},
    {SDLK_F12, KeyId::kF12, false},       {SDLK_KP_7, KeyId::kHome, true},
    {SDLK_KP_8, KeyId::kUp, true},        {SDLK_KP_9, KeyId::kPgUp, true},
    {SDLK_KP_4, KeyId::kLeft, true},      {SDLK_KP_6, KeyId::kRight, true},
    {SDLK_KP_1, KeyId::kEnd, true},       {SDLK_KP_2, KeyId::kDown, true},
    {SDLK_KP_3, KeyId::kPgDn, true},      {SDLK_KP_0, KeyId::kInsert, true},
    {SDLK_KP_PERIOD, KeyId::kDel, true},
};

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

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

struct WindowDevice::Impl {
  explicit Impl(WindowOptions opts) : options(std::move(opts)) {
    options.scale = std::clamp(options.scale, 0, 8);
  }

  WindowOptions options;
  std::string title = "lvsimu";
  std::optional<raster::FontSet> fonts;
  raster::Frame frame;
  SDL_Window* sdl_window = nullptr;
  SDL_AudioDeviceID audio = 0;
  int scale = 1;
  // The window size last asked for: asked again only when the frame's size changes, so that a
  // window manager that keeps its own size is not asked over and over.
  int asked_width = 0;
  int asked_height = 0;
  // What the frame shows, so that it is drawn again only when the model changed.
  std::uint64_t drawn_version = 0;
  bool drawn_cursor_visible = true;
  bool drawn_once = false;

  bool LoadFonts(std::string& error) {
    if (!fonts) {
      fonts = raster::LoadFontSet(
          options.font_folder, [](const std::string& path) { return raster::ReadGzipFile(path); },
          error);
    }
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
    asked_width = raster::kFrameWidth * scale;
    asked_height = raster::kTextFrameHeight * scale;
    sdl_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  asked_width, asked_height, SDL_WINDOW_SHOWN);
    if (sdl_window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      SDL_Quit();
      return false;
    }
    SDL_StartTextInput();
    OpenAudio();
    drawn_once = false;
    return true;
  }

  // The largest whole scale at which the tallest frame (480 rows) fits the desktop's usable
  // area; 1 when that is not known.
  static int ScaleToFitDesktop() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int fit = 1;
    while (fit < kMaxAutoScale && raster::kFrameWidth * (fit + 1) <= usable.w &&
           raster::kTallestFrameHeight * (fit + 1) <= usable.h)
      ++fit;
    return fit;
  }

  // Without a sound device the tunes are not heard, but take their time all the same.
  void OpenAudio() {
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
    if (sdl_window != nullptr) SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    SDL_Quit();
  }

  // Draws the model into the frame when it changed, and copies the frame to the window.
  void Show(const Screen& screen) {
    if (!fonts) return;
    if (!drawn_once || screen.Version() != drawn_version ||
        screen.CursorVisible() != drawn_cursor_visible) {
      raster::RenderFrame(screen, *fonts, frame);
      drawn_version = screen.Version();
      drawn_cursor_visible = screen.CursorVisible();
      drawn_once = true;
    }
    if (sdl_window != nullptr) Blit();
  }

  void Blit() {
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
      case SDL_TEXTINPUT:
        for (char32_t cp : cp437::Utf8CodePoints(event.text.text)) {
          std::optional<std::uint8_t> code = cp437::FromUnicode(cp);
          if (code && *code >= 32)
            events.push_back({InputEvent::Kind::kKey, Key(1, static_cast<char>(*code))});
        }
        break;
      case SDL_KEYDOWN:
        if (std::optional<InputEvent> press = EventOfPress(event.key.keysym))
          events.push_back(std::move(*press));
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
  impl.title = program_name;
  std::string error;
  if (!impl.LoadFonts(error) || !impl.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), OneLine(error).c_str());
    return 1;
  }
  posix::EndingSignalScope ending_signals;
  const int status = RunToExit(program, error);
  impl.Close();
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
