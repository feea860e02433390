// A front end shows the machine's model and feeds it keys, time and sound. It is the one small
// interface that the terminal, the window and the headless runner implement; every method but
// WaitKey has a do-nothing default, so the null front end is this class itself.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/music.h"
#include "platform/screen.h"

namespace lv {

// The PC timer's tick rate: about 18.2 ticks a second.
inline constexpr double kTimerTicksPerSecond = 1193182.0 / 65536.0;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The model to show. Called once by the machine before anything else.
  virtual void Attach(const Screen& screen) { screen_ = &screen; }

  // Shows the model as it is now. The machine calls it before it waits (for a key, a tune or a
  // rest); a front end may also show the model at other times.
  virtual void Present() {}

  // Blocks until a key comes, without spinning.
  virtual Key WaitKey() = 0;
  // Never waits: "" when no key is there.
  virtual Key PollKey() { return {}; }

  // Plays the notes of a music string (given as passed, for logs). In the foreground it returns
  // when they are done; in the background at once.
  virtual void PlayTune(std::string_view /*music*/, const std::vector<Note>& /*notes*/,
                        bool /*foreground*/) {}
  virtual void Beep() {}

  // Replaces this program by the program file at `path`, started under `name`, after giving the
  // terminal back. Returns only by throwing: RuntimeError when it cannot be started, ProgramExit
  // where starting it ends this run (the headless runner).
  virtual void StartProgram(const std::string& path, const std::string& name) = 0;
  // Runs a command line through the system's shell and waits for it; the terminal is handed
  // over meanwhile and taken back after. Returns the command's exit status.
  virtual int RunCommand(const std::string& line) = 0;

  // The clock: the local date and time, and seconds since midnight (for the timer ticks).
  virtual std::tm LocalTime();
  virtual double SecondsSinceMidnight();

  // The program is about to end with this status: give the terminal back.
  virtual void Exit(int /*status*/) {}

 protected:
  const Screen* screen_ = nullptr;
};

}  // namespace lv
