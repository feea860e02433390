/*
 * Makes, fills, reads and removes the temporary folders of tests. The constructor creates a unique
 * folder, the file methods resolve names beneath it, and the destructor deletes the whole tree.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lv::test {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so it needs a writable string, which afterwards holds the
  // real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "lvtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path path = PathOf(name);
  // Lets a name contain folders, as in "a/b.txt".
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(PathOf(name)); }

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace lv::test
