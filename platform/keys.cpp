#include "platform/keys.h"

#include <map>

namespace lv {

std::string KeyName(const Key& key) {
  static const std::map<int, std::string> kExtended = {
      {59, "F1"},  {71, "Home"}, {72, "Up"},   {73, "PgUp"}, {75, "Left"}, {77, "Right"},
      {79, "End"}, {80, "Down"}, {81, "PgDn"}, {83, "Del"},  {134, "F12"}};
  static const std::map<int, std::string> kControl = {
      {13, "Enter"}, {27, "Esc"}, {8, "BS"}, {9, "Tab"}};
  if (key.empty()) return "{none}";
  if (IsExtended(key)) {
    int scan = static_cast<unsigned char>(key[1]);
    auto it = kExtended.find(scan);
    return "{" + (it != kExtended.end() ? it->second : "0+" + std::to_string(scan)) + "}";
  }
  int code = static_cast<unsigned char>(key[0]);
  if (auto it = kControl.find(code); it != kControl.end()) return "{" + it->second + "}";
  if (code < 32 || code >= 127) return "{" + std::to_string(code) + "}";
  return key;
}

}  // namespace lv
