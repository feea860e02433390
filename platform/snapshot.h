// A picture of the screen model at one moment: the cells, the cursor and the pixels, and the
// files the scripted runner and the screen-picture key write from it.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace lv {

// What the screen showed at one moment.
struct Snapshot {
  int mode = 0;
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = true;
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  PixelPlane pixels;  // empty in the text mode

  const Cell& At(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + column - 1];
  }
  // Row r as UTF-8 text of exactly 80 characters (code 0 shown as a blank).
  std::string Text(int row) const;
  // Row r's attributes as 160 lower-case hex digits.
  std::string Attributes(int row) const;
  // Characters row r, columns c .. c + length - 1, as UTF-8.
  std::string TextAt(int row, int column, int length) const;
  // The snapshot as the runner writes it (NAME.json) and the pixel plane as binary PBM (P4).
  std::string Json() const;
  std::string Pbm() const;
};

Snapshot TakeSnapshotOf(const Screen& screen);

// Writes NAME.json, and NAME.pbm while a graphics mode is in force, into a folder.
// Throws std::runtime_error when a file cannot be written.
void WriteSnapshotFiles(const Snapshot& snap, const std::string& folder, const std::string& name);

}  // namespace lv
