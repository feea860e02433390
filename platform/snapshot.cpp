/*
 * Copies the screen model into a plain value and turns that value into files. TakeSnapshotOf reads
 * the screen once; the text, attribute, JSON and PBM builders then work from the copy alone, so
 * later drawing does not affect them. WriteSnapshotFiles joins the builders to the disk, and a
 * failed write surfaces as an exception.
 */
#include "platform/snapshot.h"

#include <cstdio>
#include <stdexcept>

#include "platform/cp437.h"

namespace lv {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Buffered bytes may fail only when flushed at close, so the result of fclose counts too. It
  // stands first in the test so that the file is closed even after a short write.
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

void AppendJsonString(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string Snapshot::TextAt(int row, int column, int length) const {
  std::string out;
  // Cells past the right edge are dropped, not wrapped: column 78 with length 5 gives three
  // characters.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    std::uint8_t ch = At(row, c).ch;
    cp437::AppendUtf8(out, ch == 0 ? U' ' : cp437::ToUnicode(ch));
  }
  return out;
}

std::string Snapshot::Text(int row) const { return TextAt(row, 1, kScreenColumns); }

std::string Snapshot::Attributes(int row) const {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (int c = 1; c <= kScreenColumns; ++c) {
    std::uint8_t a = At(row, c).attr;
    // High nibble first: attribute 0x1F becomes "1f".
    out += kHex[a >> 4];
    out += kHex[a & 15];
  }
  return out;
}

std::string Snapshot::Json() const {
  std::string out = "{\"mode\": " + std::to_string(mode) + ", \"cursor\": [" +
                    std::to_string(cursor_row) + ", " + std::to_string(cursor_column) +
                    "], \"cursor_visible\": " + (cursor_visible ? "true" : "false") +
                    ",\n \"text\": [\n";
  for (int r = 1; r <= kScreenRows; ++r) {
    out += "  ";
    AppendJsonString(out, Text(r));
    out += r < kScreenRows ? ",\n" : "\n";
  }
  out += " ],\n \"attr\": [\n";
  for (int r = 1; r <= kScreenRows; ++r) {
    out += "  \"" + Attributes(r) + (r < kScreenRows ? "\",\n" : "\"\n");
  }
  out += " ]}\n";
  return out;
}

std::string Snapshot::Pbm() const {
  std::string out =
      "P4\n" + std::to_string(pixels.width) + " " + std::to_string(pixels.height) + "\n";
  // Each row is padded to whole bytes: a width of 10 takes 2.
  const int row_bytes = (pixels.width + 7) / 8;
  for (int y = 0; y < pixels.height; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      unsigned char byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        int x = b * 8 + bit;
        // The leftmost pixel is the high bit: x = 9 sets 0x40 in the second byte. Padding bits
        // stay 0.
        if (x < pixels.width && pixels.At(x, y) != 0)
          byte |= static_cast<unsigned char>(0x80 >> bit);
      }
      out += static_cast<char>(byte);
    }
  }
  return out;
}

Snapshot TakeSnapshotOf(const Screen& screen) {
  Snapshot snap;
  snap.mode = screen.Mode();
  snap.cursor_row = screen.CursorRow();
  snap.cursor_column = screen.CursorColumn();
  snap.cursor_visible = screen.CursorVisible();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      snap.cells[(r - 1) * kScreenColumns + c - 1] = screen.At(r, c);
  if (screen.Mode() != 0) snap.pixels = screen.Pixels();
  return snap;
}

void WriteSnapshotFiles(const Snapshot& snap, const std::string& folder, const std::string& name) {
  // The folder must already exist, since fopen creates none.
  WriteFile(folder + "/" + name + ".json", snap.Json());
  if (snap.mode != 0) WriteFile(folder + "/" + name + ".pbm", snap.Pbm());
}

}  // namespace lv
