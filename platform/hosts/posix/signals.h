// What a signal that ends the process must still do before it does: give the terminal back and
// remove files that were never finished. Process-wide by nature (signal handlers reach it), so
// this is the one place that owns the dispositions of the ending signals.
#pragma once

#include <string>

#include "platform/signal_steps.h"

namespace lv::posix {

// A step that runs in a signal handler: it may use only async-signal-safe calls.
using SignalSafeAction = SignalSteps::SafeStep;

// While one of these lives, every signal whose default action ends the process (the keyboard's
// interrupt and quit, hang-up, termination, a broken pipe, a file-size or CPU limit, the alarms
// and user signals, and the crashes) first runs the registered actions, newest first, and
// removes the unfinished files; then it takes its default action, so the exit status still
// tells how the program ended. A signal that was ignored when the program started stays
// ignored (nohup, a background job). Scopes nest.
class EndingSignalScope {
 public:
  EndingSignalScope();
  ~EndingSignalScope();
  EndingSignalScope(const EndingSignalScope&) = delete;
  EndingSignalScope& operator=(const EndingSignalScope&) = delete;
};

// Takes the signal's default action now (from its handler): ends, stops or dumps core as the
// signal would have without a handler. Async-signal-safe; returns when the action lets the
// process go on (a stop, once continued).
void TakeDefaultAction(int signal_number);

// At most eight actions at once; adding one twice keeps one.
void AddEndingAction(SignalSafeAction action);
void RemoveEndingAction(SignalSafeAction action);

// A file being written that must not outlive an interruption: removed when a signal ends the
// process before it is forgotten. At most eight at once; others are not guarded.
void GuardUnfinishedFile(const std::string& path);
void ForgetUnfinishedFile(const std::string& path);

// For a program started in this one's place: the dispositions as they were before any scope,
// and ours again if it could not be started.
void RestoreOriginalDispositions();
void ReinstallHandlers();

// The steps above as a device takes them: main passes them to a device that must give the
// terminal back, and holds an EndingSignalScope for as long as the program runs.
SignalSteps EndingSignalSteps();

// Runs the ending actions and removes the unfinished files now (for tests, and for an end that
// is not a signal's but must do the same).
void RunEndingActionsForTest();

}  // namespace lv::posix
