// Small helpers shared by the toolkit tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/machine.h"
#include "tests/support/driver.h"
#include "ui/toolkit.h"

namespace lv::ui {

// How a window ended, by name in test failures.
inline void PrintTo(PickResult result, std::ostream* out) {
  switch (result) {
    case PickResult::kEsc:
      *out << "kEsc";
      return;
    case PickResult::kChosen:
      *out << "kChosen";
      return;
    case PickResult::kSideways:
      *out << "kSideways";
      return;
  }
  *out << "PickResult " << static_cast<int>(result);
}

inline void PrintTo(EditResult result, std::ostream* out) {
  switch (result) {
    case EditResult::kAccepted:
      *out << "kAccepted";
      return;
    case EditResult::kCancelled:
      *out << "kCancelled";
      return;
  }
  *out << "EditResult " << static_cast<int>(result);
}

}  // namespace lv::ui

namespace lv::test {

// Fills every cell with one character and attribute, so that a test can see which cells a
// window touched (and that a shadow keeps the character under it).
inline void FillScreen(Machine& machine, char ch, std::uint8_t attr) {
  for (int row = 1; row <= kScreenRows; ++row)
    machine.PutText(row, 1, std::string(kScreenColumns, ch), attr);
}

}  // namespace lv::test
