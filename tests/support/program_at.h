// A host on the real file system that says where its program file is, or that it cannot tell:
// for the tests of what is found beside the program.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/host.h"
#include "platform/hosts/posix/posix_files.h"

namespace lv::test {

class ProgramAt : public FilesOnlyHost {
 public:
  explicit ProgramAt(std::optional<std::string> program)
      : FilesOnlyHost(std::make_shared<PosixFileSystem>()), program_(std::move(program)) {}
  std::optional<std::string> ProgramFile() override { return program_; }

 private:
  std::optional<std::string> program_;
};

}  // namespace lv::test
