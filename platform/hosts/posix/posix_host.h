// The POSIX host: the host's own files, programs found in the current folder and on PATH and
// started with exec, command lines run through /bin/sh.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"

namespace lv {

class PosixHost : public Host {
 public:
  // The host's own files, unless a test gives others (a full disk, say). The host's own files
  // guard the files they make beside others against the ending signals (signals.h).
  explicit PosixHost(std::shared_ptr<FileSystem> files = nullptr);

  FileSystem& Files() override { return *files_; }
  // An executable file in `current_dir`, then on PATH, in any case.
  std::optional<std::string> FindProgram(const std::string& current_dir,
                                         const std::string& name) override;
  // exec: the new program finds the signal dispositions as they were before this one.
  void StartProgram(const std::string& program, const std::string& name) override;
  int RunCommand(const std::string& line, const CommandIo& io) override;
  // What the kernel says the running executable is (/proc/self/exe), links followed.
  std::optional<std::string> ProgramFile() override;

 private:
  std::shared_ptr<FileSystem> files_;
};

// Runs a command line through /bin/sh -c and waits for it, as system() does: meanwhile the
// command takes the interrupt and quit keys. in_fd and out_fd become its standard input and
// output (-1 keeps this process's own). Returns its exit status, 128 + the signal number when a
// signal ended it; error 5 when the shell cannot be started.
int RunShellCommand(const std::string& line, int in_fd = -1, int out_fd = -1);

}  // namespace lv
