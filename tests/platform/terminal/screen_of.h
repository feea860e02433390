// A screen model that shows what a snapshot holds: a screen the real program made (through the
// in-process driver), for tests that show it on a terminal.
#pragma once

#include "platform/screen.h"
#include "platform/snapshot.h"

namespace lv::test {

inline Screen ScreenOf(const Snapshot& snap) {
  Screen screen;
  screen.SetMode(snap.mode);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = snap.At(row, column);
      screen.PutCell(row, column, cell.ch, cell.attr);
    }
  }
  // After the cells: writing a cell clears its pixels.
  if (snap.mode != 0) screen.Pixels() = snap.pixels;
  screen.MoveCursor(snap.cursor_row, snap.cursor_column);
  screen.SetCursorVisible(snap.cursor_visible);
  screen.Touch();
  return screen;
}

}  // namespace lv::test
