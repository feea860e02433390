/*
 * Turns named keys into the strings that programs receive and back, with one constexpr table as
 * the source. Lookups by KeyId index the table, while lookups by script name or key string scan it
 * and give nullopt when no row matches. KeyName builds on these to describe a key.
 */
#include "platform/keys.h"

#include <array>

namespace lv {
namespace {

// Every named key: its name, its character or scan code, and its script name. Scan codes are
// the PC keyboard's extended codes (F11 and F12 come after Alt+F10).
constexpr std::array kTable{
    KeyInfo{KeyId::kEnter, "Enter", 13, 0, "Enter"},
    KeyInfo{KeyId::kEsc, "Esc", 27, 0, "Esc"},
    KeyInfo{KeyId::kBackspace, "BS", 8, 0, "BS"},
    KeyInfo{KeyId::kTab, "Tab", 9, 0, "Tab"},
    KeyInfo{KeyId::kShiftTab, "ShiftTab", 0, 15, "ShiftTab"},
    KeyInfo{KeyId::kF1, "F1", 0, 59, "F1"},
    KeyInfo{KeyId::kF2, "F2", 0, 60, "F2"},
    KeyInfo{KeyId::kF3, "F3", 0, 61, "F3"},
    KeyInfo{KeyId::kF4, "F4", 0, 62, "F4"},
    KeyInfo{KeyId::kF5, "F5", 0, 63, "F5"},
    KeyInfo{KeyId::kF6, "F6", 0, 64, "F6"},
    KeyInfo{KeyId::kF7, "F7", 0, 65, "F7"},
    KeyInfo{KeyId::kF8, "F8", 0, 66, "F8"},
    KeyInfo{KeyId::kF9, "F9", 0, 67, "F9"},
    KeyInfo{KeyId::kF10, "F10", 0, 68, "F10"},
    KeyInfo{KeyId::kF11, "F11", 0, 133, "F11"},
    KeyInfo{KeyId::kF12, "F12", 0, 134, "F12"},
    KeyInfo{KeyId::kHome, "Home", 0, 71, "Home"},
    KeyInfo{KeyId::kUp, "Up", 0, 72, "Up"},
    KeyInfo{KeyId::kPgUp, "PgUp", 0, 73, "PgUp"},
    KeyInfo{KeyId::kLeft, "Left", 0, 75, "Left"},
    KeyInfo{KeyId::kRight, "Right", 0, 77, "Right"},
    KeyInfo{KeyId::kEnd, "End", 0, 79, "End"},
    KeyInfo{KeyId::kDown, "Down", 0, 80, "Down"},
    KeyInfo{KeyId::kPgDn, "PgDn", 0, 81, "PgDn"},
    KeyInfo{KeyId::kInsert, "Ins", 0, 82, "Ins"},
    KeyInfo{KeyId::kDel, "Del", 0, 83, "Del"},
};

// Checked at compile time because InfoOf uses the id as an index: a row out of place would give
// another key's data.
constexpr bool InKeyIdOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].id) != i) return false;
  return true;
}
static_assert(InKeyIdOrder(), "the key table lists the keys in KeyId order");

}  // namespace

std::span<const KeyInfo> KeyTable() { return kTable; }

const KeyInfo& InfoOf(KeyId id) { return kTable[static_cast<std::size_t>(id)]; }

// A code of 0 marks an extended key: kEnter gives the one character 13, kUp the two characters 0
// and 72. The constants in keys.h call this during static initialisation, which works because the
// table is constexpr.
Key KeyOf(KeyId id) {
  const KeyInfo& info = InfoOf(id);
  return info.code != 0 ? Key(1, static_cast<char>(info.code)) : ExtendedKey(info.scan);
}

std::optional<KeyId> KeyOfScriptName(std::string_view script_name) {
  for (const KeyInfo& info : kTable)
    if (!info.script.empty() && info.script == script_name) return info.id;
  return std::nullopt;
}

std::optional<KeyId> IdOf(const Key& key) {
  for (const KeyInfo& info : kTable) {
    // The casts matter where char is signed: F11's scan code 133 would otherwise compare as -123.
    // An empty key fails the size test before key[0] is looked at.
    const bool same = IsExtended(key)
                          ? info.code == 0 && info.scan == static_cast<unsigned char>(key[1])
                          : key.size() == 1 && info.code == static_cast<unsigned char>(key[0]);
    if (same) return info.id;
  }
  return std::nullopt;
}

std::string KeyName(const Key& key) {
  if (key.empty()) return "{none}";
  // Names are tried before numbers, so character 13 reads {Enter} and not {13}; scan code 30,
  // which has no row, gives {0+30}.
  if (std::optional<KeyId> id = IdOf(key)) return "{" + std::string(InfoOf(*id).name) + "}";
  if (IsExtended(key)) return "{0+" + std::to_string(static_cast<unsigned char>(key[1])) + "}";
  const int code = static_cast<unsigned char>(key[0]);
  if (code < 32 || code >= 127) return "{" + std::to_string(code) + "}";
  return key;
}

}  // namespace lv
