#include "platform/program_table.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/programs.h"

namespace lv {
namespace {

// What a command processor does with a command it cannot find.
constexpr int kCommandNotFound = 127;

}  // namespace

const TableProgram* ProgramTable::Find(std::string_view name) const {
  for (const TableProgram& program : programs_) {
    if (SameIgnoringCase(program.name, name)) return &program;
  }
  return nullptr;
}

TableHost::TableHost(Device& device, std::shared_ptr<FileSystem> files, const ProgramTable& table,
                     MachineOptions options, std::function<void(Machine&)> prepare)
    : device_(device),
      files_(std::move(files)),
      table_(table),
      options_(std::move(options)),
      prepare_(std::move(prepare)) {}

std::optional<std::string> TableHost::FindProgram(const std::string& /*current_dir*/,
                                                  const std::string& name) {
  const TableProgram* program = table_.Find(name);
  if (program == nullptr) return std::nullopt;
  return program->name;
}

void TableHost::StartProgram(const std::string& program, const std::string& name) {
  next_ = table_.Find(program);
  if (next_ == nullptr) throw RuntimeError(kFileNotFound, "no program " + name + " here");
  // The running program ends here; Run starts the next one on a machine of its own.
  throw ProgramExit{0};
}

int TableHost::RunCommand(const std::string& line, const CommandIo& /*io*/) {
  // The words of the line, as a command processor splits them: the first names the program,
  // the others are its arguments, and its tail is made of them as a started program's is.
  std::vector<std::string> words;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;
       at = line.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  if (words.empty()) return 0;
  const TableProgram* program = table_.Find(words[0]);
  if (program == nullptr) return kCommandNotFound;
  std::vector<const char*> argv;
  argv.reserve(words.size());
  for (const std::string& word : words) argv.push_back(word.c_str());
  const std::string tail = CommandTail(static_cast<int>(argv.size()), argv.data());
  // What went wrong inside is the command's business: its status says it failed.
  std::string error;
  return RunChain(*program, tail, error);
}

int TableHost::Run(const std::string& name, const std::string& tail, std::string& error) {
  const TableProgram* program = table_.Find(name);
  if (program == nullptr) throw RuntimeError(kFileNotFound, "no program " + name + " here");
  return RunChain(*program, tail, error);
}

int TableHost::RunChain(const TableProgram& first, const std::string& tail, std::string& error) {
  // A chain may run inside a program of an outer chain (a command): that program's own start,
  // if any, is kept for its chain.
  const TableProgram* outer_next = next_;
  next_ = nullptr;
  int status = RunOne(first, tail, error);
  while (next_ != nullptr && error.empty()) {
    const TableProgram* started = next_;
    next_ = nullptr;
    status = RunOne(*started, "", error);
  }
  next_ = outer_next;
  return status;
}

int TableHost::RunOne(const TableProgram& program, const std::string& tail, std::string& error) {
  Machine machine(device_, *this, options_);
  if (prepare_) prepare_(machine);
  return RunToExit([&] { program.main(machine, tail); }, error);
}

}  // namespace lv
