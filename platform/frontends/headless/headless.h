// The headless front end: keys from a script, virtual time, snapshots and an event log. It is
// the engine of the scripted runner lvscript and of the in-process test driver.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"
#include "platform/screen.h"
#include "platform/snapshot.h"

namespace lv {

// One item of a key script.
struct ScriptItem {
  enum class Kind { kKey, kSnap, kSnapTune };
  Kind kind = Kind::kKey;
  Key key;           // kKey
  bool now = false;  // kKey: typed ahead of time ({now})
  std::string name;  // kSnap, kSnapTune
};

// Parses a key script (UTF-8). Throws std::invalid_argument with a message on a bad script.
std::vector<ScriptItem> ParseScript(std::string_view script);

struct HeadlessOptions {
  std::string out_dir;            // where snapshots and events.log go; "" keeps them in memory
  std::uint16_t start_ticks = 0;  // the timer tick count at start
  std::string wav_path;           // "" for no sound file
  std::optional<std::tm> date;    // the machine's date; the host's when unset
};

// Thrown by WaitKey when the program waits for a key and the script has none left (after the
// snapshot "end" is taken).
struct ScriptEnded {};

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(std::vector<ScriptItem> script, HeadlessOptions options = {});
  ~HeadlessFrontEnd() override;

  Key WaitKey() override;
  Key PollKey() override;
  void PlayTune(std::string_view music, const std::vector<Note>& notes, bool foreground) override;
  void Beep() override;
  void StartProgram(const std::string& path, const std::string& name) override;
  int RunCommand(const std::string& line) override;
  std::tm LocalTime() override;
  double SecondsSinceMidnight() override;

  // Takes a snapshot now, under this name, and logs it.
  void TakeSnapshot(const std::string& name);
  // Logs the end of the program: snapshot "exit", then "exit N".
  void Finish(int status);

  const std::vector<std::string>& Events() const { return events_; }
  const std::map<std::string, Snapshot>& Snapshots() const { return snapshots_; }
  // Virtual seconds that have passed (tunes, rests, beeps).
  double Elapsed() const { return elapsed_; }
  bool Ended() const { return ended_; }
  // Exit code for lvscript once the run is over.
  int Status() const { return status_; }
  // Keys of the script not yet read.
  std::size_t KeysLeft() const;

  // What a command run through the shell returns (0 unless a test says otherwise), and a hook
  // that runs instead of nothing (a test may put a fake help viewer's output on the screen).
  int command_status = 0;

 private:
  void Log(const std::string& line);
  void AfterKeyRead();
  void TakePendingSnaps(std::vector<std::string>& pending);
  void Render(const std::vector<Note>& notes);

  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  HeadlessOptions options_;
  std::vector<std::string> pending_snaps_;
  std::vector<std::string> pending_tune_snaps_;
  std::vector<std::string> events_;
  std::map<std::string, Snapshot> snapshots_;
  std::ofstream log_;
  std::vector<std::uint8_t> wav_samples_;
  double elapsed_ = 0;
  bool ended_ = false;
  int status_ = 0;
};

// Runs a program on the headless front end until it ends, starts another program or runs out
// of keys, and returns the runner's exit status (the program's status, 0 after an exec, 3 when
// the keys ran out, 1 after a fatal error).
int RunHeadless(HeadlessFrontEnd& front, const std::function<void()>& program);

}  // namespace lv
