// Keys as the programs see them: "" for none, one character, or for an extended key the
// character 0 followed by the scan-code character. Every named key is in one table (keys.cpp):
// its name, its code and its name in key scripts. The script reader, the terminal decoder, the
// window's key mapping and the line editors all take their keys from it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lv {

using Key = std::string;

inline Key ExtendedKey(unsigned char scan) { return Key{'\0', static_cast<char>(scan)}; }
inline bool IsExtended(const Key& key) { return key.size() == 2 && key[0] == '\0'; }

// The named keys. The order is the table's; the codes are in the table.
enum class KeyId {
  kEnter,
  kEsc,
  kBackspace,
  kTab,
  kShiftTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kInsert,
  kDel,
};

struct KeyInfo {
  KeyId id;
  std::string_view name;    // for people and test output: "Up"
  unsigned char code;       // the character; 0 for an extended key
  unsigned char scan;       // the extended key's scan code; 0 for a character key
  std::string_view script;  // its name in a key script, between braces: "Up" for {Up}
};

// The whole table, in KeyId order.
std::span<const KeyInfo> KeyTable();
const KeyInfo& InfoOf(KeyId id);
// The key as the programs get it.
Key KeyOf(KeyId id);
// The named key with this script name, if any.
std::optional<KeyId> KeyOfScriptName(std::string_view script_name);
// The named key that a key is, if any.
std::optional<KeyId> IdOf(const Key& key);

namespace keys {
inline const Key kEnter = KeyOf(KeyId::kEnter);
inline const Key kEsc = KeyOf(KeyId::kEsc);
inline const Key kBackspace = KeyOf(KeyId::kBackspace);
inline const Key kTab = KeyOf(KeyId::kTab);
inline const Key kShiftTab = KeyOf(KeyId::kShiftTab);
inline const Key kF1 = KeyOf(KeyId::kF1);
inline const Key kF11 = KeyOf(KeyId::kF11);
inline const Key kF12 = KeyOf(KeyId::kF12);
inline const Key kHome = KeyOf(KeyId::kHome);
inline const Key kUp = KeyOf(KeyId::kUp);
inline const Key kPgUp = KeyOf(KeyId::kPgUp);
inline const Key kLeft = KeyOf(KeyId::kLeft);
inline const Key kRight = KeyOf(KeyId::kRight);
inline const Key kEnd = KeyOf(KeyId::kEnd);
inline const Key kDown = KeyOf(KeyId::kDown);
inline const Key kPgDn = KeyOf(KeyId::kPgDn);
inline const Key kInsert = KeyOf(KeyId::kInsert);
inline const Key kDel = KeyOf(KeyId::kDel);
// Control characters the keyboard gives for Ctrl+C and Ctrl+Z.
inline const Key kCtrlC = "\x03";
inline const Key kCtrlZ = "\x1a";
}  // namespace keys

// A readable name for test output: "{Up}", "a", "{27}".
std::string KeyName(const Key& key);

}  // namespace lv
