// The headless device: keys from a script, virtual time, snapshots and an event log. It is the
// engine of the scripted runner lvscript and of the in-process test driver.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/host.h"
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

class HeadlessDevice : public Device {
 public:
  HeadlessDevice(std::vector<ScriptItem> script, HeadlessOptions options = {});
  ~HeadlessDevice() override;

  void Attach(const Screen& screen) override { screen_ = &screen; }
  // No limit: the script's next key (ScriptEnded when there is none); 0: a key typed ahead of
  // time ({now}); any other time passes at once on the virtual clock.
  void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) override;
  double Now() override { return elapsed_; }
  std::tm LocalTime() override;
  double SecondsSinceMidnight() override;
  int SampleRate() const override;
  void QueueSamples(std::span<const std::int16_t> samples) override;
  void TuneStarts(std::string_view music) override;
  void BeepStarts() override;
  void PictureTaken(const Screen& screen) override;

  // What the scripted host reports: a command line run (not really run) and a program started
  // in place of this one (not really started: the run ends).
  int CommandRun(const std::string& line);
  [[noreturn]] void ProgramStarted(const std::string& name);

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
  // Writes the sound of the run so far into the WAV file of the options (once; the destructor
  // writes it when this was not called). Returns the reason when it cannot be written.
  std::optional<std::string> WriteSoundFile();

  // What a command run through the shell returns (0 unless a test says otherwise).
  int command_status = 0;

 private:
  void Log(const std::string& line);
  void AfterKeyRead();
  void TakePendingSnaps(std::vector<std::string>& pending);
  Key NextScriptKey();

  const Screen* screen_ = nullptr;
  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  HeadlessOptions options_;
  std::vector<std::string> pending_snaps_;
  std::vector<std::string> pending_tune_snaps_;
  std::vector<std::string> events_;
  std::map<std::string, Snapshot> snapshots_;
  std::ofstream log_;
  std::vector<std::uint8_t> wav_samples_;
  bool sound_written_ = false;
  double elapsed_ = 0;
  int pictures_ = 0;
  bool ended_ = false;
  int status_ = 0;
};

// The host of a scripted run: files and program look-ups are another host's (the real one, so a
// program counts as found where it would be found), but commands and program starts are only
// recorded by the headless device.
class ScriptedHost : public Host {
 public:
  ScriptedHost(HeadlessDevice& device, Host& inner) : device_(device), inner_(inner) {}
  FileSystem& Files() override { return inner_.Files(); }
  std::optional<std::string> FindProgram(const std::string& current_dir,
                                         const std::string& name) override {
    return inner_.FindProgram(current_dir, name);
  }
  void StartProgram(const std::string& /*program*/, const std::string& name) override {
    device_.ProgramStarted(name);
  }
  int RunCommand(const std::string& line, const CommandIo& /*io*/) override {
    return device_.CommandRun(line);
  }

 private:
  HeadlessDevice& device_;
  Host& inner_;
};

// Runs a program on the headless device until it ends, starts another program or runs out
// of keys, and returns the runner's exit status (the program's status, 0 after an exec, 3 when
// the keys ran out, 1 after a fatal error).
int RunHeadless(HeadlessDevice& front, const std::function<void()>& program);

}  // namespace lv
