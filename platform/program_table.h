// Programs linked into one executable, and a host that starts them. Where the host has no
// processes (a browser page), starting a program means running another program of the same
// executable in this one's place, on the same device and files; and a command line whose first
// word names a program of the table runs that program on the same screen until it ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace lv {

// A program of the table: its name (found regardless of case, as DOS finds programs) and what
// runs it, given its machine and its command tail. It ends by returning (status 0) or with
// ProgramExit.
struct TableProgram {
  std::string name;
  std::function<void(Machine& machine, const std::string& tail)> main;
};

class ProgramTable {
 public:
  explicit ProgramTable(std::vector<TableProgram> programs) : programs_(std::move(programs)) {}
  // The program of this name, in any case; nullptr when the table has none.
  const TableProgram* Find(std::string_view name) const;

 private:
  std::vector<TableProgram> programs_;
};

// The host of a program table: the files are another file system's; FindProgram finds a name
// in the table; StartProgram ends the running program and has Run start the named one after
// it; RunCommand runs the program that the line's first word names, with the rest of the line
// as its tail, on a machine of its own over the same device, and returns its exit status (127,
// as a command processor says, when the table has no such program).
class TableHost : public Host {
 public:
  // `prepare` is called with every machine made, before its program runs (to give it a picture
  // writer, say).
  TableHost(Device& device, std::shared_ptr<FileSystem> files, const ProgramTable& table,
            MachineOptions options, std::function<void(Machine&)> prepare = {});

  FileSystem& Files() override { return *files_; }
  std::optional<std::string> FindProgram(const std::string& current_dir,
                                         const std::string& name) override;
  void StartProgram(const std::string& program, const std::string& name) override;
  int RunCommand(const std::string& line, const CommandIo& io) override;

  // Runs the named program of the table with this tail, then each program started in its
  // place, until one ends without starting another. Returns that one's exit status, or 1 with
  // a one-line `error` when anything but ProgramExit escaped a program (see RunToExit). Error
  // 53 when the table has no such program.
  int Run(const std::string& name, const std::string& tail, std::string& error);

 private:
  // Runs `first`, then each program started in its place, until one ends without starting
  // another.
  int RunChain(const TableProgram& first, const std::string& tail, std::string& error);
  int RunOne(const TableProgram& program, const std::string& tail, std::string& error);

  Device& device_;
  std::shared_ptr<FileSystem> files_;
  const ProgramTable& table_;
  MachineOptions options_;
  std::function<void(Machine&)> prepare_;
  const TableProgram* next_ = nullptr;  // started by the program that runs now
};

}  // namespace lv
