// Module switching: starting another program of the package in place of this one, with the
// open database handed over in pass.zed, and the swap-disk prompt when the start fails.
#include <cstdint>
#include <string>

#include "shell/lvsimu.h"

namespace lv::shell {

namespace {

// The hand-over file that the next module reads at its start.
constexpr const char* kHandOverFile = "pass.zed";
constexpr int kHandOverChannel = 1;
// The short low tone of a failed start.
constexpr const char* kStartFailedTune = "o1a16";

// Error references of the steps of a module switch.
constexpr std::int32_t kRefAnnounce = 1401;
constexpr std::int32_t kRefCloseFiles = 1402;
constexpr std::int32_t kRefHandOver = 1403;
constexpr std::int32_t kRefStart = 1404;
constexpr std::int32_t kRefStartFailed = 1405;
constexpr std::int32_t kRefPrompt = 1410;
constexpr std::int32_t kRefAnswer = 1411;

// Hands the open database's name over to the next module. With no database open an earlier
// pass.zed is left as it is. A failure to write it is reported and the start is still
// attempted.
void HandOver(Machine& machine, const db::CurrentDatabaseState& database) {
  if (!database.IsOpen()) return;
  machine.Step(kRefHandOver, [&] {
    machine.OpenTextWrite(kHandOverChannel, kHandOverFile);
    machine.WriteLineTo(kHandOverChannel, database.Name());
    machine.Close(kHandOverChannel);
  });
}

}  // namespace

void LvSimu::SwitchModule(const std::string& M) {
  // Every attempt repeats all the steps, so the user can swap disks between attempts.
  do {
    machine.Step(kRefAnnounce, [&] {
      machine.ClearScreen();
      machine.WriteLine("Swapping to " + M + " module...");
    });
    machine.Step(kRefCloseFiles, [&] { machine.CloseAll(); });

    HandOver(machine, CurrentDatabase);

    // A start that fails is this operation's own business: no error report, the low tone and
    // the swap-disk prompt instead. A start that succeeds does not come back (the program is
    // replaced, or the run ends with ProgramExit, which passes through untouched).
    if (machine.Attempt(kRefStart, [&] { machine.StartProgram(M); })) {
      machine.Attempt(kRefStartFailed, [&] { machine.PlayTune(kStartFailedTune); });
      machine.Attempt(kRefStartFailed, [&] { machine.CloseAll(); });
    }
  } while (SwapDiskPrompt(M));
}

bool LvSimu::SwapDiskPrompt(const std::string& /*M*/) {
  machine.Step(kRefPrompt, [&] {
    machine.WriteLine();
    machine.WriteLine("The program requested may not be on disk. You may SWAP DISKS now.");
    machine.WriteLine();
    machine.Write("Please choose (C)ancel request or (T)ry again :");
  });
  std::string answer;
  machine.Step(kRefAnswer, [&] { answer = machine.ReadLine(); });
  // Only the first character counts; an empty answer cancels.
  return !answer.empty() && (answer[0] == 'T' || answer[0] == 't');
}

}  // namespace lv::shell
