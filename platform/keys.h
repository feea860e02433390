// Keys as the programs see them: "" for none, one character, or for an extended key the
// character 0 followed by the scan-code character.
#pragma once

#include <string>

namespace lv {

using Key = std::string;

inline Key ExtendedKey(unsigned char scan) { return Key{'\0', static_cast<char>(scan)}; }
inline bool IsExtended(const Key& key) { return key.size() == 2 && key[0] == '\0'; }

namespace keys {
inline const Key kEnter = "\r";
inline const Key kEsc = "\x1b";
inline const Key kBackspace = "\b";
inline const Key kTab = "\t";
inline const Key kF1 = ExtendedKey(59);
inline const Key kHome = ExtendedKey(71);
inline const Key kUp = ExtendedKey(72);
inline const Key kPgUp = ExtendedKey(73);
inline const Key kLeft = ExtendedKey(75);
inline const Key kRight = ExtendedKey(77);
inline const Key kEnd = ExtendedKey(79);
inline const Key kDown = ExtendedKey(80);
inline const Key kPgDn = ExtendedKey(81);
inline const Key kDel = ExtendedKey(83);
inline const Key kF12 = ExtendedKey(134);
}  // namespace keys

// A readable name for test output: "{Up}", "a", "{27}".
std::string KeyName(const Key& key);

}  // namespace lv
