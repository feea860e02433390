// The in-process test driver: runs LVSIMU or LVDEMO on the headless front end (the engine of
// lvscript) in a temporary folder, or gives a test a machine to drive the toolkit directly.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "tests/support/snapshots.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::test {

// The fixed date of test runs: 24 December 2026.
std::tm TestDate();

struct RunOptions {
  std::uint16_t ticks = 0;
  std::tm date = TestDate();
  std::string out_dir = {};    // "" keeps snapshots in memory only
  std::string share_dir = {};  // LVSIMU's installed samples; "" reads the run's folder only
  // The screen-picture key's writer; null: the console's own.
  std::shared_ptr<PictureWriter> pictures = {};
  // The host's files as the test wants them (a full disk, a read-only share); null: the host's
  // own.
  std::shared_ptr<FileSystem> files = {};
  int command_status = 0;  // what every command run through the shell returns
};

struct RunResult {
  int status = 0;  // as lvscript would exit: the program's status, 0 after exec, 3 keys ran out
  std::vector<std::string> events;
  std::map<std::string, Snapshot> snaps;
  double elapsed = 0;  // virtual seconds

  // The named snapshot (SnapshotNamed: a missing one fails the test).
  const Snapshot& Snap(const std::string& name) const;
  // The snapshot at the end of the run: "exit" or "end".
  const Snapshot& Last() const;
  bool HasEvent(const std::string& line) const;
  // Events whose text starts with the prefix ("tune ", "run ").
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const;
};

// Runs LVSIMU in `dir` (lvcfg.ini, LVMENU.INI and the databases are there) with a key script.
RunResult RunLvsimu(const std::string& dir, const std::string& keys,
                    const RunOptions& options = {});
// Runs LVDEMO in `dir` with a key script and a command tail.
RunResult RunLvdemo(const std::string& dir, const std::string& keys, const std::string& tail,
                    const RunOptions& options = {});

// Runs build/lvscript in `dir` with these arguments (a shell's words), its standard output
// and error into stdout.txt and stderr.txt there; returns its exit status (-1: no exit).
int RunLvscriptIn(const TempDir& dir, const std::string& arguments);

// A machine on the headless front end, with settings and a toolkit, for tests that call the
// toolkit or an activity directly. Keys come from the script; the files are the host's own or
// the options' `files`.
class Rig {
 public:
  explicit Rig(const std::string& keys, const std::string& current_dir = ".",
               const RunOptions& options = {});

  // Runs the action; returns true when it completed, false when it waited for a key after the
  // script ran out (the action is abandoned there) or the program ended (ProgramExit).
  bool Run(const std::function<void()>& action);
  // The screen now.
  Snapshot Snap() const;
  // The named snapshot of the script (SnapshotNamed: a missing one fails the test).
  const Snapshot& Snap(const std::string& name) const;
  bool HasSnap(const std::string& name) const;
  bool HasEvent(const std::string& line) const;
  int CountEvents(const std::string& line) const;
  // Events whose text starts with the prefix ("tune ", "run "), as RunResult's.
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const;

  HeadlessDevice front;
  PosixHost posix;
  ScriptedHost host;
  Machine machine;
  ui::Settings settings;
  ui::Toolkit toolkit;
};

// The rig of the program's activities: a derived rig (the demonstrations', the databases')
// adds its activity objects, made from `rig` as the program makes them, and runs their
// operations through RunOn. No error handler is installed: a run-time error that an
// operation does not handle itself ends the test, unless the rig or the test pushes one.
struct ActivityRig {
  explicit ActivityRig(const std::string& keys, const std::string& current_dir = ".",
                       const RunOptions& options = {})
      : rig(keys, current_dir, options) {}

  // Runs one operation of an activity as the menu does; false as for Rig::Run.
  template <typename Activity>
  bool RunOn(Activity& activity, void (Activity::*operation)()) {
    return rig.Run([&] { (activity.*operation)(); });
  }
  const Snapshot& Snap(const std::string& name) const { return rig.Snap(name); }
  bool HasSnap(const std::string& name) const { return rig.HasSnap(name); }
  bool HasEvent(const std::string& line) const { return rig.HasEvent(line); }

  Rig rig;
};

// A machine whose generator starts from `seed`, with nothing to type: for tests that draw
// numbers. A second one with the same seed replays the same draws.
struct SeededMachine {
  explicit SeededMachine(std::uint64_t seed) { rig.machine.Seed(seed); }
  std::uint64_t Draws() { return machine.random().Draws(); }

  Rig rig{""};
  Machine& machine = rig.machine;
};

}  // namespace lv::test
