/*
 * Reads font files through zlib, block by block up to a size limit, and loads the font set with a
 * reader chosen by folder.
 */
#include "platform/raster/gzip_file.h"

#include <zlib.h>

#include <array>

#include "platform/raster/builtin_fonts.h"

namespace lv::raster {

std::optional<std::string> ReadGzipFile(const std::string& path, std::size_t max_bytes) {
  // gzread reads files that are not compressed as they stand.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  std::array<char, 16384> buffer;
  int n;
  while ((n = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
    if (bytes.size() > max_bytes) break;
  }
  gzclose(file);
  // A negative n is a read error; stopping at the cap leaves n positive, so the size is tested
  // again.
  if (n < 0 || bytes.size() > max_bytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadConsoleFontFile(const std::string& path) {
  return ReadGzipFile(path);
}

FontReader ConsoleFontReader(const std::string& folder) {
  // The folder is compared as text: with a trailing slash it would get the reader without built-in
  // fonts.
  if (folder == kConsoleFontFolder) return WithBuiltinFonts(ReadConsoleFontFile);
  return ReadConsoleFontFile;
}

std::optional<FontSet> LoadConsoleFonts(const std::string& folder, std::string& error) {
  return LoadFontSet(folder, ConsoleFontReader(folder), error);
}

}  // namespace lv::raster
