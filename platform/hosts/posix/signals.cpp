#include "platform/hosts/posix/signals.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>

namespace lv::posix {
namespace {

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP, which cannot be
// caught.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

constexpr int kMaxActions = 8;
constexpr int kMaxFiles = 8;
constexpr std::size_t kMaxPath = 4096;

// Written by the program, read by the handlers: each slot is filled before it is marked used
// and unmarked before it is emptied, so a handler never sees half a slot.
volatile SignalSafeAction g_actions[kMaxActions] = {};
struct FileSlot {
  volatile std::sig_atomic_t used = 0;
  char path[kMaxPath] = {};
};
FileSlot g_files[kMaxFiles];

struct sigaction g_original[kSignalCount];
bool g_was_ignored[kSignalCount] = {};
int g_scopes = 0;
bool g_saved = false;

void RunActionsAndRemoveFiles() {
  for (int i = kMaxActions - 1; i >= 0; --i) {
    SignalSafeAction action = g_actions[i];
    if (action != nullptr) action();
  }
  for (FileSlot& slot : g_files) {
    if (slot.used) ::unlink(slot.path);
  }
}

extern "C" void OnEndingSignal(int signal_number) {
  RunActionsAndRemoveFiles();
  // The exit status tells how the program ended, a crash dumps core.
  TakeDefaultAction(signal_number);
}

// Saves the dispositions found, once, before the first scope changes them.
void SaveOriginals() {
  if (g_saved) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &g_original[i]);
    g_was_ignored[i] = g_original[i].sa_handler == SIG_IGN;
  }
  g_saved = true;
}

void InstallHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (g_was_ignored[i]) continue;
    struct sigaction handler {};
    handler.sa_handler = OnEndingSignal;
    sigemptyset(&handler.sa_mask);
    // While one ending signal is handled the others wait: the actions run once.
    for (int other : kEndingSignals) sigaddset(&handler.sa_mask, other);
    ::sigaction(kEndingSignals[i], &handler, nullptr);
  }
}

void PutBackOriginals() {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    ::sigaction(kEndingSignals[i], &g_original[i], nullptr);
}

}  // namespace

EndingSignalScope::EndingSignalScope() {
  if (g_scopes++ > 0) return;
  SaveOriginals();
  InstallHandlers();
}

EndingSignalScope::~EndingSignalScope() {
  if (--g_scopes > 0) return;
  PutBackOriginals();
}

void TakeDefaultAction(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

void AddEndingAction(SignalSafeAction action) {
  for (SignalSafeAction existing : g_actions)
    if (existing == action) return;
  for (auto& slot : g_actions) {
    if (slot == nullptr) {
      slot = action;
      return;
    }
  }
}

void RemoveEndingAction(SignalSafeAction action) {
  for (auto& slot : g_actions)
    if (slot == action) slot = nullptr;
}

void GuardUnfinishedFile(const std::string& path) {
  if (path.size() >= kMaxPath) return;
  for (FileSlot& slot : g_files) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return;
  }
}

void ForgetUnfinishedFile(const std::string& path) {
  for (FileSlot& slot : g_files) {
    if (slot.used && path == slot.path) slot.used = 0;
  }
}

void RestoreOriginalDispositions() {
  if (g_scopes > 0) PutBackOriginals();
}

void ReinstallHandlers() {
  if (g_scopes > 0) InstallHandlers();
}

void RunEndingActionsForTest() { RunActionsAndRemoveFiles(); }

SignalSteps EndingSignalSteps() {
  return {.add_ending_step = AddEndingAction,
          .remove_ending_step = RemoveEndingAction,
          .take_default_action = TakeDefaultAction};
}

}  // namespace lv::posix
