// The in-process test driver: runs LVSIMU or LVDEMO on the headless front end (the engine of
// lvscript) in a temporary folder, or gives a test a machine to drive the toolkit directly.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::test {

// The fixed date of test runs: 24 December 2026.
std::tm TestDate();

struct RunOptions {
  std::uint16_t ticks = 0;
  std::tm date = TestDate();
  std::string out_dir;    // "" keeps snapshots in memory only
  std::string share_dir;  // LVSIMU's installed samples; "" reads the run's folder only
  std::shared_ptr<PictureWriter> pictures;  // the screen-picture key's; null: the console's own
  int command_status = 0;                   // what every command run through the shell returns
};

struct RunResult {
  int status = 0;  // as lvscript would exit: the program's status, 0 after exec, 3 keys ran out
  std::vector<std::string> events;
  std::map<std::string, Snapshot> snaps;
  double elapsed = 0;  // virtual seconds

  // The named snapshot; fails the test (and returns an empty one) when there is none.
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

// A machine on the headless front end, with settings and a toolkit, for tests that call the
// toolkit or an activity directly. Keys come from the script.
class Rig {
 public:
  explicit Rig(const std::string& keys, const std::string& current_dir = ".",
               const RunOptions& options = {});

  // Runs the action; returns true when it completed, false when it waited for a key after the
  // script ran out (the action is abandoned there) or the program ended (ProgramExit).
  bool Run(const std::function<void()>& action);
  // The screen now.
  Snapshot Snap() const;

  HeadlessDevice front;
  PosixHost posix;
  ScriptedHost host;
  Machine machine;
  ui::Settings settings;
  ui::Toolkit toolkit;
};

}  // namespace lv::test
