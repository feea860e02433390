// Tables laid out byte by byte as other writers lay them out, for tests of the reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lv::db::test_tables {

inline std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Le32(std::uint32_t v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}
inline std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

struct FieldSpec {
  std::string name;
  char type;
  int width;     // the width byte
  int decimals;  // the decimals byte
};

// A table: version, the descriptors, the terminator, `gap` bytes (the Visual FoxPro backlink),
// the records (each with its deletion flag) and an end-of-file byte. The header's record length
// and language driver (byte 29) as given.
inline std::string Table(int version, const std::vector<FieldSpec>& fields,
                         const std::vector<std::string>& records, int record_length,
                         std::uint8_t driver = 0, char terminator = '\x0D', int gap = 0) {
  const int header_length = 32 * static_cast<int>(fields.size()) + 33 + gap;
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(version);
  bytes.replace(4, 4, Le32(static_cast<std::uint32_t>(records.size())));
  bytes.replace(8, 2, Le16(header_length));
  bytes.replace(10, 2, Le16(record_length));
  bytes[29] = static_cast<char>(driver);
  for (const FieldSpec& f : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    bytes += d;
  }
  bytes += terminator;
  bytes += std::string(static_cast<std::size_t>(gap), '\0');
  for (const std::string& r : records) bytes += r;
  bytes += '\x1A';
  return bytes;
}

// The bytes cut or padded with 0 bytes to `size`.
inline std::string Padded(std::string bytes, std::size_t size) {
  bytes.resize(size, '\0');
  return bytes;
}

}  // namespace lv::db::test_tables
