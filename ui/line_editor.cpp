// The line editor: one line of text in a fixed-width field, edited in place on the screen.
#include <string>

#include "platform/keys.h"
#include "ui/toolkit.h"

namespace lv::ui {
namespace {

// The short low beep of a full field.
constexpr const char* kFullFieldBeep = "o1c64";

// A key that types its character: codes 32..255. Control codes and the extended keys (code 0
// and a scan code) lie below.
bool Typed(const Key& key) { return static_cast<unsigned char>(key[0]) >= 32; }

// Characters of `text` from 0-based `from` on ("" past its end).
std::string From(const std::string& text, int from) {
  if (from < 0) from = 0;
  if (static_cast<std::size_t>(from) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(from));
}

// The first `count` characters of `text` (all of it when shorter).
std::string First(const std::string& text, int count) {
  if (count <= 0) return {};
  return text.substr(0, static_cast<std::size_t>(count));
}

}  // namespace

// Invariant: the field occupies cells start .. start + width - 1 of `row`; the cursor stays
// within start .. start + width (one cell past the field only right after an insert at its end).
// The working text can differ from the screen (a key typed past its end is shown at the cursor
// but appended to the text), which is why Enter reads the field back from the screen.
EditOutcome Toolkit::EditLine(const std::string& initial, int FieldWidth) {
  const int row = machine_.CursorRow();
  const int entry_column = machine_.CursorColumn();
  const int start = entry_column - static_cast<int>(initial.size());
  const int width = FieldWidth;
  std::string text = initial;
  machine_.MoveCursor(row, entry_column, true);

  auto length = [&] { return static_cast<int>(text.size()); };
  auto show_at_start = [&](const std::string& shown) {
    machine_.MoveCursor(row, start);
    Put(shown);
  };

  for (;;) {
    const Key key = ReadKey();
    const int c = machine_.CursorColumn();

    if (key == keys::kEsc) {
      show_at_start(std::string(static_cast<std::size_t>(width > 0 ? width : 0), ' '));
      return {.text = "", .ResultCode = EditResult::kCancelled};
    }
    if (key == keys::kEnter) {
      std::string field;
      for (int i = 1; i <= width; ++i)
        field += static_cast<char>(machine_.CellCharacter(row, start + i - 1));
      const std::size_t first = field.find_first_not_of(' ');
      return {.text = first == std::string::npos ? "" : field.substr(first),
              .ResultCode = EditResult::kAccepted};
    }
    if (key == keys::kBackspace) {
      // Removes the character left of the cursor; a blank at the end keeps the text's length
      // and erases the field's last character on the screen.
      if (text.empty() || c <= start) continue;
      text = First(text, c - 1 - start) + From(text, c - start) + " ";
      show_at_start(text);
      machine_.MoveCursor(row, c - 1);
    } else if (key == keys::kLeft) {
      if (c > start) machine_.MoveCursor(row, c - 1, true);
    } else if (key == keys::kRight) {
      // The cursor may pass the end of the text, up to the field's last cell.
      if (start + width - 1 > c) machine_.MoveCursor(row, c + 1, true);
    } else if (key == keys::kHome) {
      machine_.MoveCursor(row, start);
    } else if (key == keys::kEnd) {
      machine_.MoveCursor(row, start + length());
    } else if (key == keys::kDel) {
      // Delete on a one-character text ends the editor with that text as it stands.
      if (length() == 1) return {.text = text, .ResultCode = EditResult::kAccepted};
      text = First(text, c - start) + From(text, c - start + 1);
      show_at_start(text);
      machine_.MoveCursor(row, c);
      Put(" ");
      show_at_start(text + " ");
      machine_.MoveCursor(row, c);
    } else if (Typed(key)) {
      if (length() >= width) {
        machine_.PlayTune(kFullFieldBeep);
      } else if (start + length() < c) {
        text += key[0];
        Put(std::string(1, key[0]));
      } else {
        const int before = c - start;
        text = First(text, before) + key[0] + From(text, before);
        show_at_start(text);
        machine_.MoveCursor(row, c + 1);
      }
    }
    // Any other key (Tab, other control codes, other extended keys) is ignored.
  }
}

}  // namespace lv::ui
