/*
 * Defaults for a host without processes: the lookup finds nothing, and the other two throw.
 */
#include "platform/host.h"

#include "platform/errors.h"

namespace lv {

std::optional<std::string> Host::FindProgram(const std::string& /*current_dir*/,
                                             const std::string& /*name*/) {
  return std::nullopt;
}

void Host::StartProgram(const std::string& program, const std::string& /*name*/) {
  throw RuntimeError(kFileNotFound, "cannot start " + program + ": no programs here");
}

// Throws, since any returned number would read as the command's exit status.
int Host::RunCommand(const std::string& line, const CommandIo& /*io*/) {
  throw RuntimeError(kIllegalFunctionCall, "no command processor to run " + line);
}

}  // namespace lv
