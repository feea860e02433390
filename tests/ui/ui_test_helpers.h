// Small helpers shared by the toolkit tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "tests/support/driver.h"

namespace lv::test {

inline std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Fills every cell with one character and attribute, so that a test can see which cells a
// window touched (and that a shadow keeps the character under it).
inline void FillScreen(Machine& machine, char ch, std::uint8_t attr) {
  for (int row = 1; row <= kScreenRows; ++row)
    machine.PutText(row, 1, std::string(kScreenColumns, ch), attr);
}

// The named snapshot the front end took while the action waited for a key.
inline const Snapshot& SnapNamed(const Rig& rig, const std::string& name) {
  static const Snapshot kNone;
  auto it = rig.front.Snapshots().find(name);
  if (it == rig.front.Snapshots().end()) {
    ADD_FAILURE() << "no snapshot " << name;
    return kNone;
  }
  return it->second;
}

inline int CountEvents(const Rig& rig, const std::string& line) {
  int n = 0;
  for (const std::string& e : rig.front.Events()) n += e == line ? 1 : 0;
  return n;
}

}  // namespace lv::test
