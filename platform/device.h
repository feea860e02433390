// A device is the host-specific, thin part of a front end: it shows the screen model (as a
// frame of pixels or a grid of cells), delivers raw input events, sleeps until a deadline or an
// event, and queues sound samples. Everything that every front end must do the same way — the
// key policy, the redraw limit, screen pictures, the sound synthesis, the beep — is the
// console's (console.h). Every method but Wait has a do-nothing default.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace lv {

struct InputEvent {
  enum class Kind {
    kKey,        // a key the keyboard gave (`key`)
    kInterrupt,  // the host's interrupt key (Ctrl+C)
    kSuspend,    // the host's suspend key (Ctrl+Z)
    kRedraw,     // the picture was lost or resized: show the model again
    kClose,      // the user closed the program's window
  };
  Kind kind = Kind::kKey;
  Key key{};
};

// Why the device hands the host's screen and keyboard over.
enum class HandOver {
  kCommand,  // a command line runs meanwhile and the program goes on after it
  kProgram,  // another program is started in this one's place
};

class Device {
 public:
  virtual ~Device() = default;

  // The model the device shows; called by the console before anything else, and again when it
  // takes the device back after a hand-over.
  virtual void Attach(const Screen& /*screen*/) {}

  // Shows the model as it is now. The device draws only what it needs to (what changed, or
  // everything after it lost its picture).
  virtual void Show(const Screen& /*screen*/) {}

  // Waits for input: at most `timeout` seconds (0: does not wait; nullopt: as long as it takes)
  // and appends what came to `events`. It may return early, with or without events.
  virtual void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) = 0;

  // The clock: monotonic seconds (for waits), the local date and time, and seconds since
  // midnight (for the timer ticks).
  virtual double Now();
  virtual std::tm LocalTime();
  virtual double SecondsSinceMidnight();

  // Sound: the rate of the samples the device plays, 0 when it has no sound of its own.
  virtual int SampleRate() const { return 0; }
  // Mono signed 16-bit samples at SampleRate(), to be played after those queued before.
  virtual void QueueSamples(std::span<const std::int16_t> /*samples*/) {}
  // The host's own bell, for a device without samples.
  virtual void Bell() {}
  // A short sound of the console's own (the confirmation of a screen picture), no part of the
  // program's sound: a device that plays samples plays it after those queued; one that records
  // the program's sound leaves it out, as the default does.
  virtual void PlayCue(std::span<const std::int16_t> /*samples*/) {}

  // What the program has open (code page 437 text, "" for nothing), for a device that shows it
  // beside the program's name (a window's title).
  virtual void SetTitle(std::string_view /*subject*/) {}

  // Gives the host's screen and keyboard over, and takes them back (after a command, or when
  // the other program could not be started).
  virtual void Release(HandOver /*why*/) {}
  virtual void Reclaim(HandOver /*why*/) {}
  // Where a command's input and output go while it runs.
  virtual CommandIo CommandStreams() const { return {}; }
  // Stops the program the way the host's suspend key does; returns when it goes on. False
  // where the host cannot suspend a program.
  virtual bool Suspend() { return false; }

  // What the console does, for a device that records the run: a music string is about to play
  // (as passed), the beep is about to sound, a screen picture was saved.
  virtual void TuneStarts(std::string_view /*music*/) {}
  virtual void BeepStarts() {}
  virtual void PictureTaken(const Screen& /*screen*/) {}
};

}  // namespace lv
