// The web device: shows the machine in a browser page. The raster library draws the screen
// model with the console fonts into a frame that the page puts on its canvas; keys come from
// the page's keyboard and its buttons; the speaker's samples go to the page's audio. Every wait
// hands control back to the browser (it is built with Asyncify): a key wait awaits the next
// key, a timed wait a timer, and a program busy polling the keyboard lets the page paint about
// every 33 ms.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/raster/font.h"
#include "platform/raster/frame.h"
#include "platform/snapshot.h"

namespace lv {

struct WebOptions {
  // Where the console fonts (plain PSF files) are.
  std::string font_folder = "/fonts";
  // The timer tick count at the first reading (which seeds the random numbers), for runs that
  // must repeat another's; the browser's clock when unset.
  std::optional<std::uint16_t> start_ticks;
  // The machine's date; the browser's when unset.
  std::optional<std::tm> date;
};

class WebDevice : public Device {
 public:
  // Throws FatalError when no 16-row console font is in the font folder.
  explicit WebDevice(WebOptions options = {});

  void Attach(const Screen& screen) override;
  void Show(const Screen& screen) override;
  void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) override;
  double Now() override;
  std::tm LocalTime() override;
  double SecondsSinceMidnight() override;
  int SampleRate() const override;
  void QueueSamples(std::span<const std::int16_t> samples) override;
  void PlayCue(std::span<const std::int16_t> samples) override;
  // The tab's title names what the program has open, as a window's title does.
  void SetTitle(std::string_view subject) override;

  // The screen last shown, as a snapshot's JSON (for the page's tests).
  const std::string& ShownJson();

 private:
  void TakeQueued(std::vector<InputEvent>& events);
  void YieldIfDue();

  WebOptions options_;
  raster::FontSet fonts_;
  raster::Frame frame_;
  std::vector<std::uint8_t> rgba_;  // the frame as the canvas takes it
  std::uint64_t drawn_version_ = 0;
  bool drawn_once_ = false;
  Snapshot shown_;
  std::string shown_json_;
  bool shown_json_stale_ = true;
  double last_yield_ = 0;
  std::optional<double> ticks_origin_;  // when the tick count was first read
  std::optional<std::string> title_;    // the subject last named in the title
};

}  // namespace lv
