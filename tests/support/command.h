// Running a shell command from a test, for the tests that compare with other programs.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace lv::test {

// The command's standard output; nullopt when it could not be run or ended with a status other
// than 0.
inline std::optional<std::string> CommandOutput(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace lv::test
