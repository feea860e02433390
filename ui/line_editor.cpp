// The line editor: one line of text in a fixed-width field, edited in place on the screen.
#include <optional>
#include <string>
#include <utility>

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

// `text` with `ch` put in before 0-based `at`.
std::string Inserted(const std::string& text, int at, char ch) {
  return First(text, at) + ch + From(text, at);
}

// `text` without the character at 0-based `at`.
std::string Removed(const std::string& text, int at) {
  return First(text, at) + From(text, at + 1);
}

// The field being edited: cells start .. start + width - 1 of `row`.
struct Field {
  int row = 1;
  int start = 1;
  int width = 0;
};

// The field that ends at the cursor with `initial` written before it.
Field FieldAtCursor(const Machine& machine, const std::string& initial, int width) {
  return {.row = machine.CursorRow(),
          .start = machine.CursorColumn() - static_cast<int>(initial.size()),
          .width = width};
}

}  // namespace

// The steps of EditLine: one per key.
//
// Invariant: the cursor stays within start .. start + width of the field (one cell past it only
// right after an insert at its end). The working text can differ from the screen (a key typed
// past its end is shown at the cursor but appended to the text), which is why Enter reads the
// field back from the screen.
class Toolkit::LineEditRun {
 public:
  LineEditRun(Toolkit& toolkit, const Field& field, std::string text)
      : toolkit_(toolkit), machine_(toolkit.machine_), field_(field), text_(std::move(text)) {}

  // What one key does; the outcome when the key ends the editing.
  std::optional<EditOutcome> Apply(const Key& key) {
    const int column = machine_.CursorColumn();
    if (key == keys::kEsc) return Cancel();
    if (key == keys::kEnter) return Accept();
    if (key == keys::kDel) return DeleteAt(column);
    if (key == keys::kBackspace) {
      EraseBefore(column);
    } else if (key == keys::kLeft) {
      if (column > field_.start) machine_.MoveCursor(field_.row, column - 1, true);
    } else if (key == keys::kRight) {
      // The cursor may pass the end of the text, up to the field's last cell.
      if (field_.start + field_.width - 1 > column)
        machine_.MoveCursor(field_.row, column + 1, true);
    } else if (key == keys::kHome) {
      machine_.MoveCursor(field_.row, field_.start);
    } else if (key == keys::kEnd) {
      machine_.MoveCursor(field_.row, field_.start + Length());
    } else if (Typed(key)) {
      Type(key[0], column);
    }
    // Any other key (Tab, other control codes, other extended keys) is ignored.
    return std::nullopt;
  }

 private:
  int Length() const { return static_cast<int>(text_.size()); }

  // Esc: the field blanked, nothing entered.
  EditOutcome Cancel() {
    ShowFromStart(std::string(static_cast<std::size_t>(field_.width > 0 ? field_.width : 0), ' '));
    return {.text = "", .ResultCode = EditResult::kCancelled};
  }

  // Enter: the field as the screen shows it, leading blanks removed.
  EditOutcome Accept() const {
    std::string field;
    for (int i = 0; i < field_.width; ++i)
      field += static_cast<char>(machine_.CellCharacter(field_.row, field_.start + i));
    const std::size_t first = field.find_first_not_of(' ');
    return {.text = first == std::string::npos ? "" : field.substr(first),
            .ResultCode = EditResult::kAccepted};
  }

  // Backspace removes the character left of the cursor; a blank at the end keeps the text's
  // length and erases the field's last character on the screen.
  void EraseBefore(int column) {
    if (text_.empty() || column <= field_.start) return;
    text_ = Removed(text_, column - 1 - field_.start) + " ";
    ShowFromStart(text_);
    machine_.MoveCursor(field_.row, column - 1);
  }

  // Delete removes the character under the cursor. On a one-character text it ends the editor
  // with that text as it stands.
  std::optional<EditOutcome> DeleteAt(int column) {
    if (Length() == 1) return EditOutcome{.text = text_, .ResultCode = EditResult::kAccepted};
    text_ = Removed(text_, column - field_.start);
    ShowFromStart(text_);
    machine_.MoveCursor(field_.row, column);
    toolkit_.Put(" ");
    ShowFromStart(text_ + " ");
    machine_.MoveCursor(field_.row, column);
    return std::nullopt;
  }

  // A printable key: inserted at the cursor, or shown there and appended when the cursor is past
  // the end of the text; a full field beeps instead.
  void Type(char ch, int column) {
    if (Length() >= field_.width) {
      machine_.PlayTune(kFullFieldBeep);
    } else if (field_.start + Length() < column) {
      text_ += ch;
      toolkit_.Put(std::string(1, ch));
    } else {
      text_ = Inserted(text_, column - field_.start, ch);
      ShowFromStart(text_);
      machine_.MoveCursor(field_.row, column + 1);
    }
  }

  void ShowFromStart(const std::string& shown) {
    machine_.MoveCursor(field_.row, field_.start);
    toolkit_.Put(shown);
  }

  Toolkit& toolkit_;
  Machine& machine_;
  const Field field_;
  std::string text_;
};

EditOutcome Toolkit::EditLine(const std::string& initial, int FieldWidth) {
  const Field field = FieldAtCursor(machine_, initial, FieldWidth);
  LineEditRun edit(*this, field, initial);
  machine_.MoveCursor(field.row, machine_.CursorColumn(), true);  // the cursor shown
  for (;;) {
    if (const std::optional<EditOutcome> outcome = edit.Apply(ReadKey())) return *outcome;
  }
}

}  // namespace lv::ui
