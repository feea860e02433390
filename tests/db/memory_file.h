// A block file held in memory, for tests of the database format.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"

namespace lv::db {

struct MemoryBlocks {
  explicit MemoryBlocks(std::string initial = {})
      : bytes(std::make_shared<std::string>(std::move(initial))),
        file(std::make_unique<MemoryFile>(bytes)) {}
  // The file's bytes with everything pending written.
  const std::string& Bytes() {
    file.Flush();
    return *bytes;
  }
  std::shared_ptr<std::string> bytes;
  BlockFile file;
};

}  // namespace lv::db
