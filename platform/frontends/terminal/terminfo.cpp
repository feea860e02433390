/*
 * Finds the compiled terminfo entry for a terminal name and picks out of it the one flag and four
 * strings that drawing needs. TerminfoFolders turns the environment's settings into an ordered
 * search list, LoadTerminfo tries the files in that order, and ParseTerminfo decodes the bytes of
 * each one it could read. Nothing is kept between calls, and a failure at any stage is an empty
 * result, not an error.
 */
#include "platform/frontends/terminal/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace lv::terminal {
namespace {

// The magic numbers of the two compiled formats: 16-bit and 32-bit numbers.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;

// The capabilities' places in the compiled tables (ncurses' Caps order, fixed by the format).
constexpr int kBackColourErase = 28;
constexpr int kEnterAltCharsetMode = 25;
constexpr int kExitAltCharsetMode = 38;
constexpr int kAcsChars = 146;
constexpr int kEnableAcs = 155;

// A compiled entry is a few kilobytes; anything much larger is not one.
constexpr std::size_t kLargestEntry = 1 << 16;

// Little-endian and signed: 0x1A 0x01 gives 0x011A, which is octal 0432, and 0xFF 0xFF gives -1.
// The caller makes sure that at + 1 is inside the bytes.
int Short(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

}  // namespace

std::optional<Terminfo> ParseTerminfo(std::string_view bytes) {
  if (bytes.size() < 12) return std::nullopt;
  const int magic = Short(bytes, 0);
  if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
  const int names_size = Short(bytes, 2);
  const int bool_count = Short(bytes, 4);
  const int number_count = Short(bytes, 6);
  const int string_count = Short(bytes, 8);
  const int table_size = Short(bytes, 10);
  if (names_size < 0 || bool_count < 0 || number_count < 0 || string_count < 0 || table_size < 0) {
    return std::nullopt;
  }
  std::size_t at = 12 + static_cast<std::size_t>(names_size);
  const std::size_t bools_at = at;
  at += static_cast<std::size_t>(bool_count);
  // With 15 bytes of names and 38 flags, 12 + 15 + 38 = 65, so the numbers start at 66.
  if (at % 2 != 0) ++at;  // the numbers start on an even byte
  at += static_cast<std::size_t>(number_count) * (magic == kMagic32 ? 4 : 2);
  const std::size_t offsets_at = at;
  at += static_cast<std::size_t>(string_count) * 2;
  const std::size_t table_at = at;
  // The table comes last, so this one check also covers the flags and offsets read below.
  if (table_at + static_cast<std::size_t>(table_size) > bytes.size()) return std::nullopt;
  const std::string_view table = bytes.substr(table_at, static_cast<std::size_t>(table_size));

  Terminfo entry;
  // An entry may hold fewer flags than the format knows, so the count is tested before the byte is
  // read.
  entry.back_colour_erase =
      kBackColourErase < bool_count && bytes[bools_at + kBackColourErase] == 1;
  const auto string = [&](int index) -> std::string {
    if (index >= string_count) return {};
    const int offset = Short(bytes, offsets_at + static_cast<std::size_t>(index) * 2);
    // Negative: absent or cancelled.
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return {};
    const std::string_view rest = table.substr(static_cast<std::size_t>(offset));
    // Without a closing NUL, find gives npos and the string runs to the table's end.
    return std::string(rest.substr(0, rest.find('\0')));
  };
  entry.enter_acs = string(kEnterAltCharsetMode);
  entry.exit_acs = string(kExitAltCharsetMode);
  entry.acs_chars = string(kAcsChars);
  entry.enable_acs = string(kEnableAcs);
  return entry;
}

std::vector<std::string> TerminfoFolders(const std::optional<std::string>& terminfo,
                                         const std::optional<std::string>& home,
                                         const std::optional<std::string>& terminfo_dirs) {
  constexpr const char* kSystem[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::vector<std::string> folders;
  if (terminfo && !terminfo->empty()) folders.push_back(*terminfo);
  if (home && !home->empty()) folders.push_back(*home + "/.terminfo");
  if (terminfo_dirs) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = terminfo_dirs->find(':', start);
      // For the last element colon is npos, and substr cuts the huge length down to what is left.
      // "/a::/b" gives /a, the three system folders, then /b.
      const std::string part = terminfo_dirs->substr(start, colon - start);
      if (part.empty()) {
        folders.insert(folders.end(), std::begin(kSystem), std::end(kSystem));
      } else {
        folders.push_back(part);
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  folders.insert(folders.end(), std::begin(kSystem), std::end(kSystem));
  return folders;
}

std::optional<Terminfo> LoadTerminfo(const std::string& term,
                                     const std::vector<std::string>& folders) {
  if (term.empty() || term.find('/') != std::string::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  char hex[3];
  // "xterm" gives "78". The unsigned cast keeps bytes above 0x7F to two digits, which is all the
  // buffer holds beside its NUL.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : folders) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::ifstream file(folder + "/" + sub + "/" + term, std::ios::binary);
      if (!file) continue;
      std::string bytes;
      char buffer[4096];
      // The last, partial read fails the stream but still reports its bytes in gcount, so they are
      // appended before the next read gives 0.
      while (bytes.size() <= kLargestEntry && file.read(buffer, sizeof buffer).gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
      }
      if (bytes.size() > kLargestEntry) continue;
      // A file that does not parse doesn't end the search; the next place is tried.
      if (std::optional<Terminfo> entry = ParseTerminfo(bytes)) return entry;
    }
  }
  return std::nullopt;
}

}  // namespace lv::terminal
