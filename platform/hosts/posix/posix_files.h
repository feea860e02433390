// The host's own files, through the POSIX file calls (also what a browser's file system
// offers).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace lv {

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override;
  std::vector<DirectoryEntry> List(const std::string& host_dir) override;
  FileStatus Status(const std::string& host_path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& host_path) override;
};

}  // namespace lv
