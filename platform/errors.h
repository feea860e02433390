// Run-time errors of the service layer and the handler mechanism that reports them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lv {

// The classic error numbers the programs know.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kSubscriptOutOfRange = 9,
  kBadFileMode = 54,
  kBadFileName = 64,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kFileAlreadyExists = 58,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kBadFileNumber = 52,
};

// A failing service operation throws this. `reference` names the group of program steps in which
// it failed; 0 until a Step() fills it in.
struct RuntimeError : std::runtime_error {
  RuntimeError(int error_code, std::string what_failed = {})
      : std::runtime_error(what_failed.empty() ? "run-time error " + std::to_string(error_code)
                                               : std::move(what_failed)),
        code(error_code) {}
  int code;
  std::int32_t reference = 0;
};

// Thrown when an error happens while an error is being reported: the program cannot go on.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Control flow out of the program, not errors: the program ended, or another program replaced it.
struct ProgramExit {
  int status = 0;
};

// The stack of installed error handlers. A handler reports the error and returns; the step that
// failed is then abandoned and the program goes on after it.
class ErrorHandlers {
 public:
  using Handler = std::function<void(const RuntimeError&)>;

  void Push(Handler handler) { handlers_.push_back(std::move(handler)); }
  void Pop() { handlers_.pop_back(); }
  bool Empty() const { return handlers_.empty(); }

  // Runs one step with handling of its own: a run-time error does not reach the installed
  // handler but comes back to the caller, its reference filled in. Returns the error, or
  // nothing when the step completed.
  template <typename Action>
  std::optional<RuntimeError> Attempt(std::int32_t reference, Action&& action) {
    try {
      std::forward<Action>(action)();
      return std::nullopt;
    } catch (RuntimeError& error) {
      if (error.reference == 0) error.reference = reference;
      return error;
    }
  }

  // Runs one step of the program under the active handler. Returns true when the step completed,
  // false when it failed and was reported. With no handler installed the error passes on.
  template <typename Action>
  bool Step(std::int32_t reference, Action&& action) {
    try {
      std::forward<Action>(action)();
      return true;
    } catch (RuntimeError& error) {
      if (error.reference == 0) error.reference = reference;
      if (handlers_.empty()) throw;
      Report(error);
      return false;
    }
  }

 private:
  void Report(const RuntimeError& error) {
    if (reporting_)
      throw FatalError(std::string("error while reporting an error: ") + error.what());
    reporting_ = true;
    try {
      handlers_.back()(error);
    } catch (const RuntimeError& inner) {
      reporting_ = false;
      throw FatalError("error " + std::to_string(inner.code) + " while reporting error " +
                       std::to_string(error.code));
    } catch (...) {
      reporting_ = false;
      throw;
    }
    reporting_ = false;
  }

  std::vector<Handler> handlers_;
  bool reporting_ = false;
};

// Installs a handler for the life of the scope (the steps with handling of their own).
class HandlerScope {
 public:
  HandlerScope(ErrorHandlers& handlers, ErrorHandlers::Handler handler) : handlers_(handlers) {
    handlers_.Push(std::move(handler));
  }
  ~HandlerScope() { handlers_.Pop(); }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  ErrorHandlers& handlers_;
};

}  // namespace lv
