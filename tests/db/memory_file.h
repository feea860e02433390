// A block file held in memory, for tests of the database format.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"

namespace lv::db {

// A file held in memory, shared with the test so it can look at the bytes.
class MemoryFile : public FileHandle {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
    if (offset >= bytes_->size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes_->size() - offset);
    std::memcpy(data, bytes_->data() + offset, n);
    return n;
  }
  void Write(std::uint64_t offset, const void* data, std::size_t size) override {
    if (bytes_->size() < offset + size) bytes_->resize(offset + size, '\0');
    std::memcpy(bytes_->data() + offset, data, size);
  }
  std::uint64_t Size() override { return bytes_->size(); }
  void Truncate(std::uint64_t size) override { bytes_->resize(size, '\0'); }

 private:
  std::shared_ptr<std::string> bytes_;
};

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
