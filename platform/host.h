// The host's process and file services, passed in by main as it passes the device: the file
// system, finding a program, starting one, and running a command line. The core library knows
// no processes of its own; a host without them (a browser page) starts the programs of a table
// linked into it, or none.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace lv {

// Where a command's standard input and output go: descriptors of the host, -1 for this
// process's own.
struct CommandIo {
  int in_fd = -1;
  int out_fd = -1;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual FileSystem& Files() = 0;

  // The program to start for a program name (a path, or what the host's table calls it);
  // nothing when there is none. The default has none.
  virtual std::optional<std::string> FindProgram(const std::string& current_dir,
                                                 const std::string& name);
  // Replaces this program by `program` (as FindProgram gave it), started under `name`. Returns
  // only by throwing: RuntimeError when it cannot be started, ProgramExit where starting it
  // ends this run. The default cannot start anything (error 53).
  virtual void StartProgram(const std::string& program, const std::string& name);
  // Runs a command line through the host's command processor and waits for it; returns its
  // exit status. The default has no command processor (error 5).
  virtual int RunCommand(const std::string& line, const CommandIo& io);
  // The running program's own file, its links followed: where the package's other files are
  // found from. Nothing where the host cannot tell; the default cannot.
  virtual std::optional<std::string> ProgramFile();
};

// The folder of the package's shared files (the sample settings, the help file): `from_program`
// taken from the folder of the running program's file where that folder is there, so that an
// installation into any prefix, or one moved as a whole, finds its own; else `configured`, where
// the build meant them to be installed.
std::string ShareFolder(Host& host, const std::string& from_program, const std::string& configured);

// A host of files alone: nothing to start and no command processor.
class FilesOnlyHost : public Host {
 public:
  explicit FilesOnlyHost(std::shared_ptr<FileSystem> files) : files_(std::move(files)) {}
  FileSystem& Files() override { return *files_; }

 private:
  std::shared_ptr<FileSystem> files_;
};

}  // namespace lv
