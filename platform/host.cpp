/*
 * Gives the answers of a host without processes, and picks the shared folder by asking the host
 * for its program file and then its file system.
 */
#include "platform/host.h"

#include <filesystem>

#include "platform/errors.h"

namespace lv {

std::optional<std::string> Host::FindProgram(const std::string& /*current_dir*/,
                                             const std::string& /*name*/) {
  return std::nullopt;
}

void Host::StartProgram(const std::string& program, const std::string& /*name*/) {
  throw RuntimeError(kFileNotFound, "cannot start " + program + ": no programs here");
}

int Host::RunCommand(const std::string& line, const CommandIo& /*io*/) {
  throw RuntimeError(kIllegalFunctionCall, "no command processor to run " + line);
}

std::optional<std::string> Host::ProgramFile() { return std::nullopt; }

std::string ShareFolder(Host& host, const std::string& from_program,
                        const std::string& configured) {
  const std::optional<std::string> program = host.ProgramFile();
  if (!program) return configured;
  // With the program at /opt/bin/app, "../share/app" gives /opt/bin/../share/app, normalized to
  // /opt/share/app.
  const std::filesystem::path folder = std::filesystem::path(*program).parent_path();
  // Spelled out without "..": what the user reads in a message is the folder itself.
  const std::string candidate = (folder / from_program).lexically_normal().string();
  // Anything but a folder here, a plain file included, falls back to `configured`, which is
  // returned unchecked.
  if (host.Files().Status(candidate).kind != FileStatus::Kind::kFolder) return configured;
  // Normalizing keeps a trailing slash, and a final ".." leaves one; it is cut, except where the
  // root "/" is the whole path.
  return candidate.size() > 1 && candidate.back() == '/' ? candidate.substr(0, candidate.size() - 1)
                                                         : candidate;
}

}  // namespace lv
