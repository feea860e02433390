// lvscript: runs LVSIMU or LVDEMO with a virtual screen, keyboard, speaker, clock and program
// starts. Keys come from a script; snapshots and an event log go to the output folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "demo/lvdemo.h"
#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/hosts/posix/signals.h"
#include "platform/machine.h"
#if LV_PNG_PICTURES
#include "platform/raster/png_pictures.h"
#endif
#include "shell/lvsimu.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;  // an output of the run could not be written

int Usage(const std::string& message) {
  std::cerr << "lvscript: " << message << "\n"
            << "usage: lvscript [--keys FILE] [--out DIR] [--ticks N] [--wav FILE] "
               "[--share DIR | --installed] lvsimu|lvdemo [-- TAIL...]\n";
  return kUsageError;
}

// The whole key script from a file, a FIFO or a device ("-": standard input); the reason when
// it cannot be read (a folder, a read error).
std::optional<std::string> ReadScript(const std::string& path, std::string& error) {
  const int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string script;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = "it is a folder";
  } else {
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = std::strerror(errno);
      if (n <= 0) break;
      script.append(chunk, static_cast<std::size_t>(n));
    }
  }
  if (fd != 0) ::close(fd);
  if (!error.empty()) return std::nullopt;
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys_file = "-";
  std::string out_dir = "./lvscript-out";
  std::string wav_file;
  std::string share_dir;         // none: only the current folder's settings files count
  bool installed_share = false;  // the share folder of this installation
  long ticks = 0;
  std::string program;
  std::vector<std::string> tail;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (!program.empty()) {
      if (arg != "--") return Usage("unexpected argument '" + arg + "'");
      for (++i; i < argc; ++i) tail.emplace_back(argv[i]);
      break;
    }
    if (arg == "--keys" || arg == "--out" || arg == "--wav" || arg == "--ticks" ||
        arg == "--share") {
      const char* v = value();
      if (v == nullptr) return Usage(arg + " needs a value");
      if (arg == "--keys") keys_file = v;
      if (arg == "--out") {
        // No folder has an empty name: the snapshots asked for would go nowhere.
        if (*v == '\0') return Usage("--out needs a folder");
        out_dir = v;
      }
      if (arg == "--wav") wav_file = v;
      if (arg == "--share") share_dir = v;
      if (arg == "--ticks") {
        char* end = nullptr;
        ticks = std::strtol(v, &end, 10);
        if (*v == '\0' || *end != '\0' || ticks < 0 || ticks > 65535)
          return Usage("--ticks takes a number from 0 to 65535");
      }
    } else if (arg == "--installed") {
      installed_share = true;
    } else if (arg == "lvsimu" || arg == "lvdemo") {
      program = arg;
    } else {
      return Usage("unknown argument '" + arg + "'");
    }
  }
  if (program.empty()) return Usage("name the program: lvsimu or lvdemo");
  if (installed_share && !share_dir.empty()) return Usage("--share and --installed both name one");
  if (program == "lvsimu" && !tail.empty()) return Usage("a command tail is for lvdemo only");

  std::string read_error;
  const std::optional<std::string> script = ReadScript(keys_file, read_error);
  if (!script) return Usage("cannot read the key script " + keys_file + ": " + read_error);

  std::vector<lv::ScriptItem> items;
  try {
    items = lv::ParseScript(*script);
  } catch (const std::invalid_argument& error) {
    return Usage(error.what());
  }

  // A signal that ends the run still removes the database being written (the earlier file of
  // its name stays as it was), as in the programs themselves.
  lv::posix::EndingSignalScope ending_signals;
  try {
    lv::HeadlessDevice front(std::move(items), {.out_dir = out_dir,
                                                .start_ticks = static_cast<std::uint16_t>(ticks),
                                                .wav_path = wav_file,
                                                .date = std::nullopt});
    lv::PosixHost posix;
    if (installed_share) share_dir = lv::ShareFolder(posix, LV_SHARE_FROM_PROGRAM, LV_SHARE_DIR);
    lv::ScriptedHost host(front, posix);
    lv::Machine machine(front, host);
#if LV_PNG_PICTURES
    machine.console().SetPictureWriter(lv::raster::ConsoleFontPngPictures());
#endif
    std::string command_tail;
    for (const std::string& word : tail) command_tail += (command_tail.empty() ? "" : " ") + word;
    const int status = lv::RunHeadless(front, [&] {
      if (program == "lvsimu") {
        lv::shell::LvSimu app(machine, {.share_dir = share_dir});
        app.StartUp();
      } else {
        lv::demo::RunLvDemo(machine, command_tail);
      }
    });
    // The sound is the run's too: a file that cannot be written fails the run, after it.
    if (const std::optional<std::string> error = front.WriteSoundFile()) {
      std::cerr << "lvscript: cannot write " << wav_file << ": " << *error << "\n";
      return kOutputError;
    }
    return status;
  } catch (const std::exception& error) {
    std::cerr << "lvscript: " << error.what() << "\n";
    return kUsageError;
  }
}
