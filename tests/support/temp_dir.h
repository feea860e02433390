// Temporary folders and whole-file reads for tests.
#pragma once

#include <string>
#include <vector>

namespace lv::test {

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a file whole (binary); "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);
inline std::vector<std::string> NamesIn(const TempDir& dir) { return NamesIn(dir.path()); }

}  // namespace lv::test
