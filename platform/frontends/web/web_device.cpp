#include "platform/frontends/web/web_device.h"

#include <emscripten.h>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/square_wave.h"

namespace {

// The page's side (web/page.js, as Module.lvPage). The bodies are JavaScript, kept as written.
// clang-format off

// Waits until the page has an input event or `timeout_ms` passed (no limit when negative).
EM_ASYNC_JS(void, lv_web_wait, (double timeout_ms), {
  await Module.lvPage.waitForInput(timeout_ms);
});
// Lets the browser run its own tasks (painting, events) and comes back at once.
EM_ASYNC_JS(void, lv_web_yield, (), {
  await Module.lvPage.yieldToBrowser();
});
// Moves the oldest input event into `buffer` as UTF-8; its length, or -1 when there is none.
EM_JS(int, lv_web_next_event, (char* buffer, int size), {
  const event = Module.lvPage.nextEvent();
  if (event === undefined) return -1;
  stringToUTF8(event, buffer, size);
  return lengthBytesUTF8(event);
});
// The program waits for a key: a good moment to keep the files.
EM_JS(void, lv_web_idle, (), {
  Module.lvPage.idle();
});
// A frame: width x height pixels of 4 bytes (red, green, blue, 255), row by row.
EM_JS(void, lv_web_present, (const std::uint8_t* rgba, int width, int height), {
  Module.lvPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// What the program has open, UTF-8 ("" for nothing).
EM_JS(void, lv_web_title, (const char* subject), {
  Module.lvPage.setTitle(UTF8ToString(subject));
});
// Mono signed 16-bit samples.
EM_JS(void, lv_web_sound, (const std::int16_t* samples, int count, int rate), {
  Module.lvPage.queueSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});

// clang-format on

// A program busy polling the keyboard hands control to the browser this often, so that the
// page paints what it drew and takes the user's keys.
constexpr double kYieldSeconds = lv::kPollPresentSeconds;

void ToRgba(const lv::raster::Frame& frame, std::vector<std::uint8_t>& rgba) {
  rgba.resize(frame.pixels.size() * 4);
  std::size_t i = 0;
  for (std::uint32_t pixel : frame.pixels) {
    rgba[i++] = static_cast<std::uint8_t>(pixel >> 16);
    rgba[i++] = static_cast<std::uint8_t>(pixel >> 8);
    rgba[i++] = static_cast<std::uint8_t>(pixel);
    rgba[i++] = 0xFF;
  }
}

// An event as the page names it: "key NAME" (a key script's name: "key Up"), "text C" (one
// typed character, UTF-8) or "interrupt".
std::optional<lv::InputEvent> EventOf(std::string_view text) {
  using Kind = lv::InputEvent::Kind;
  if (text == "interrupt") return lv::InputEvent{Kind::kInterrupt, {}};
  if (text.rfind("key ", 0) == 0) {
    if (std::optional<lv::KeyId> id = lv::KeyOfScriptName(text.substr(4)))
      return lv::InputEvent{Kind::kKey, lv::KeyOf(*id)};
    return std::nullopt;
  }
  if (text.rfind("text ", 0) == 0) {
    const std::vector<char32_t> code_points = lv::cp437::Utf8CodePoints(text.substr(5));
    if (code_points.size() != 1) return std::nullopt;
    // A printable character, by its code page 437 code when it has one.
    std::optional<std::uint8_t> code = lv::cp437::FromUnicode(code_points[0]);
    if (!code || *code < 32) return std::nullopt;
    return lv::InputEvent{Kind::kKey, lv::Key(1, static_cast<char>(*code))};
  }
  return std::nullopt;
}

}  // namespace

namespace lv {

WebDevice::WebDevice(WebOptions options) : options_(std::move(options)) {
  std::string error;
  std::optional<raster::FontSet> fonts = raster::LoadPlainFontSet(options_.font_folder, error);
  if (!fonts) throw FatalError("no console font: " + error);
  fonts_ = std::move(*fonts);
}

void WebDevice::Attach(const Screen& /*screen*/) {
  // Another screen (another program's, or this one's after another's) is drawn afresh.
  drawn_once_ = false;
}

void WebDevice::Show(const Screen& screen) {
  if (!drawn_once_ || screen.Version() != drawn_version_) {
    raster::RenderFrame(screen, fonts_, frame_);
    ToRgba(frame_, rgba_);
    drawn_version_ = screen.Version();
    drawn_once_ = true;
    shown_ = TakeSnapshotOf(screen);
    shown_json_stale_ = true;
    // The canvas keeps what it was given: only a new picture goes to it.
    lv_web_present(rgba_.data(), frame_.width, frame_.height);
  }
  YieldIfDue();
}

void WebDevice::TakeQueued(std::vector<InputEvent>& events) {
  char buffer[64];
  for (;;) {
    const int length = lv_web_next_event(buffer, sizeof buffer);
    if (length < 0) return;
    if (static_cast<std::size_t>(length) >= sizeof buffer) continue;  // not one of ours
    if (std::optional<InputEvent> event = EventOf(std::string_view(buffer, length)))
      events.push_back(std::move(*event));
  }
}

void WebDevice::YieldIfDue() {
  if (Now() - last_yield_ < kYieldSeconds) return;
  lv_web_yield();
  last_yield_ = Now();
}

void WebDevice::Wait(std::optional<double> timeout, std::vector<InputEvent>& events) {
  TakeQueued(events);
  if (!events.empty()) return;
  if (!timeout) {
    lv_web_idle();
    lv_web_wait(-1);
    last_yield_ = Now();
  } else if (*timeout > 0) {
    lv_web_wait(*timeout * 1000.0);
    last_yield_ = Now();
  } else {
    YieldIfDue();
  }
  TakeQueued(events);
}

double WebDevice::Now() { return emscripten_get_now() / 1000.0; }

std::tm WebDevice::LocalTime() { return options_.date ? *options_.date : Device::LocalTime(); }

double WebDevice::SecondsSinceMidnight() {
  if (!options_.start_ticks) return Device::SecondsSinceMidnight();
  // The clock starts at the given count when it is first read, so the seed taken then is that
  // count whatever the page's loading took.
  if (!ticks_origin_) ticks_origin_ = Now();
  return *options_.start_ticks / kTimerTicksPerSecond + (Now() - *ticks_origin_);
}

int WebDevice::SampleRate() const { return kSpeakerSampleRate; }

void WebDevice::QueueSamples(std::span<const std::int16_t> samples) {
  if (!samples.empty())
    lv_web_sound(samples.data(), static_cast<int>(samples.size()), kSpeakerSampleRate);
}

// The page plays the cue as it plays the program's sound: after what is queued.
void WebDevice::PlayCue(std::span<const std::int16_t> samples) { QueueSamples(samples); }

void WebDevice::SetTitle(std::string_view subject) {
  // The menu names what is open each time it is shown; the page hears of changes only.
  if (title_ == subject) return;
  title_ = std::string(subject);
  lv_web_title(cp437::ToUtf8(*title_).c_str());
}

const std::string& WebDevice::ShownJson() {
  if (shown_json_stale_) {
    shown_json_ = shown_.Json();
    shown_json_stale_ = false;
  }
  return shown_json_;
}

}  // namespace lv
