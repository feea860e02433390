// What a device needs of the host's signal handling. A device that changes something outside
// the process (a terminal's modes) must have it undone however the process ends or stops; but
// signal dispositions are process-wide, so one owner, the host, keeps them, and the device only
// hands it its steps. The host gives these to main, and main to the device.
#pragma once

namespace lv {

struct SignalSteps {
  // Runs in a signal handler: it may use only async-signal-safe calls.
  using SafeStep = void (*)();

  // While the host handles the signals that end the process, each added step runs first when
  // one does, newest first. Adding a step twice keeps one.
  void (*add_ending_step)(SafeStep step) = nullptr;
  void (*remove_ending_step)(SafeStep step) = nullptr;
  // From a handler of a signal of the device's own (a stop): the signal's default action now,
  // so that the process ends or stops as it would have without a handler; returns when the
  // action lets the process go on (a stop, once continued). Async-signal-safe.
  void (*take_default_action)(int signal_number) = nullptr;

  // A host that handles no signals leaves the members empty: the device then registers no
  // step and does not handle the stop signal itself.
  bool Empty() const { return add_ending_step == nullptr; }
};

}  // namespace lv
