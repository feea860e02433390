// lvscript: runs LVSIMU or LVDEMO with a virtual screen, keyboard, speaker, clock and program
// starts. Keys come from a script; snapshots and an event log go to the output folder.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "demo/lvdemo.h"
#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "platform/raster/png_pictures.h"
#include "shell/lvsimu.h"

namespace {

constexpr int kUsageError = 2;

int Usage(const std::string& message) {
  std::cerr << "lvscript: " << message << "\n"
            << "usage: lvscript [--keys FILE] [--out DIR] [--ticks N] [--wav FILE] [--share DIR] "
               "lvsimu|lvdemo [-- TAIL...]\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys_file = "-";
  std::string out_dir = "./lvscript-out";
  std::string wav_file;
  std::string share_dir;  // none: only the current folder's settings files count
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
      if (arg == "--out") out_dir = v;
      if (arg == "--wav") wav_file = v;
      if (arg == "--share") share_dir = v;
      if (arg == "--ticks") {
        char* end = nullptr;
        ticks = std::strtol(v, &end, 10);
        if (*v == '\0' || *end != '\0' || ticks < 0 || ticks > 65535)
          return Usage("--ticks takes a number from 0 to 65535");
      }
    } else if (arg == "lvsimu" || arg == "lvdemo") {
      program = arg;
    } else {
      return Usage("unknown argument '" + arg + "'");
    }
  }
  if (program.empty()) return Usage("name the program: lvsimu or lvdemo");
  if (program == "lvsimu" && !tail.empty()) return Usage("a command tail is for lvdemo only");

  std::string script;
  if (keys_file == "-") {
    script.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream in(keys_file, std::ios::binary);
    if (!in) return Usage("cannot read the key script " + keys_file);
    script.assign(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<lv::ScriptItem> items;
  try {
    items = lv::ParseScript(script);
  } catch (const std::invalid_argument& error) {
    return Usage(error.what());
  }

  try {
    lv::HeadlessDevice front(std::move(items), {.out_dir = out_dir,
                                                .start_ticks = static_cast<std::uint16_t>(ticks),
                                                .wav_path = wav_file,
                                                .date = std::nullopt});
    lv::PosixHost posix;
    lv::ScriptedHost host(front, posix);
    lv::Machine machine(front, host);
    machine.console().SetPictureWriter(lv::raster::ConsoleFontPngPictures());
    if (program == "lvsimu") {
      return lv::RunHeadless(front, [&] {
        lv::shell::LvSimu app(machine, {.share_dir = share_dir});
        app.StartUp();
      });
    }
    std::string command_tail;
    for (const std::string& word : tail) command_tail += (command_tail.empty() ? "" : " ") + word;
    return lv::RunHeadless(front, [&] { lv::demo::RunLvDemo(machine, command_tail); });
  } catch (const std::exception& error) {
    std::cerr << "lvscript: " << error.what() << "\n";
    return kUsageError;
  }
}
