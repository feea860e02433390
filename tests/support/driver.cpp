/*
 * Runs a program or a single action on a machine with scripted keys and gathers what the tests
 * examine. The whole-program runners share one helper that builds the device, hosts and machine,
 * runs the program to its end and copies out the status, events and snapshots. Rig builds the same
 * chain as members that outlive each action, so a test can look at the live screen between
 * actions. A separate function starts the lvscript binary through the shell instead.
 */
#include "tests/support/driver.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo/lvdemo.h"
#include "shell/lvsimu.h"

namespace lv::test {

// tm counts years from 1900 and months from 0, so 11 is December; the time is 10:00:00.
std::tm TestDate() {
  std::tm date{};
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 24;
  date.tm_hour = 10;
  return date;
}

const Snapshot& RunResult::Snap(const std::string& name) const {
  return SnapshotNamed(snaps, name);
}

// "exit" is preferred when both names exist; with neither, the lookup of "end" fails the test.
const Snapshot& RunResult::Last() const {
  return snaps.count("exit") != 0 ? Snap("exit") : Snap("end");
}

bool RunResult::HasEvent(const std::string& line) const {
  return std::find(events.begin(), events.end(), line) != events.end();
}

namespace {

std::vector<std::string> StartingWith(const std::vector<std::string>& events,
                                      const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : events)
    if (event.starts_with(prefix)) found.push_back(event);
  return found;
}

}  // namespace

std::vector<std::string> RunResult::EventsStartingWith(const std::string& prefix) const {
  return StartingWith(events, prefix);
}

namespace {

RunResult Run(const std::string& dir, const std::string& keys, const RunOptions& options,
              const std::function<void(Machine&)>& program) {
  // Each object is built on the ones before it, so this order matters; they are destroyed in
  // reverse when the run returns.
  HeadlessDevice front(ParseScript(keys), {.out_dir = options.out_dir,
                                           .start_ticks = options.ticks,
                                           .wav_path = {},
                                           .date = options.date});
  front.command_status = options.command_status;
  PosixHost posix(options.files);
  ScriptedHost host(front, posix);
  Machine machine(front, host, {.current_dir = dir});
  if (options.pictures) machine.console().SetPictureWriter(options.pictures);
  RunResult result;
  result.status = RunHeadless(front, [&] { program(machine); });
  // Taken after the program has stopped, however it ended, because front does not outlive this
  // function.
  result.events = front.Events();
  result.snaps = front.Snapshots();
  result.elapsed = front.Elapsed();
  return result;
}

}  // namespace

RunResult RunLvsimu(const std::string& dir, const std::string& keys, const RunOptions& options) {
  return Run(dir, keys, options, [&](Machine& machine) {
    shell::LvSimu app(machine, {.share_dir = options.share_dir});
    app.StartUp();
  });
}

RunResult RunLvdemo(const std::string& dir, const std::string& keys, const std::string& tail,
                    const RunOptions& options) {
  return Run(dir, keys, options, [&](Machine& machine) { demo::RunLvDemo(machine, tail); });
}

// Members are initialised in the order the class declares them, not the order listed here:
// settings stands before toolkit there, so it already exists when toolkit receives it.
Rig::Rig(const std::string& keys, const std::string& current_dir, const RunOptions& options)
    : front(ParseScript(keys), {.out_dir = options.out_dir,
                                .start_ticks = options.ticks,
                                .wav_path = {},
                                .date = options.date}),
      posix(options.files),
      host(front, posix),
      machine(front, host, {.current_dir = current_dir}),
      toolkit(machine, settings) {
  front.command_status = options.command_status;
}

// Only these two exceptions count as an ending; others pass through to the test. After false, the
// rig keeps what the action had already done, so its screen and events can still be checked.
bool Rig::Run(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const ScriptEnded&) {
    return false;
  } catch (const ProgramExit&) {
    return false;
  }
}

Snapshot Rig::Snap() const { return TakeSnapshotOf(machine.screen()); }

const Snapshot& Rig::Snap(const std::string& name) const {
  return SnapshotNamed(front.Snapshots(), name);
}

bool Rig::HasSnap(const std::string& name) const { return front.Snapshots().count(name) != 0; }

bool Rig::HasEvent(const std::string& line) const { return CountEvents(line) != 0; }

// Counts whole-line matches; a prefix does not count.
int Rig::CountEvents(const std::string& line) const {
  return static_cast<int>(std::count(front.Events().begin(), front.Events().end(), line));
}

std::vector<std::string> Rig::EventsStartingWith(const std::string& prefix) const {
  return StartingWith(front.Events(), prefix);
}

int RunLvscriptIn(const TempDir& dir, const std::string& arguments) {
  // The cd comes first so that both redirections land in the temporary folder. The arguments stay
  // unquoted for the shell to split into words.
  const std::string command = "cd '" + dir.path() + "' && '" + LV_BINARY_DIR + "/lvscript' " +
                              arguments + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code itself, so the code has to be extracted.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lv::test
