// The text-window toolkit: framed, shadowed boxes, the pick list, the line editor and the
// prompt and message windows that every activity uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "ui/settings.h"

namespace lv::ui {

// The rectangle of the last window drawn (inclusive bounds), which ClearArea erases.
struct Area {
  int AreaTop = 0;
  int AreaBottom = -1;
  int AreaLeft = 0;
  int AreaRight = -1;
};

enum class Centring {
  kPrompt,    // prompt and message windows: (width - length) / 2 + left
  kPickList,  // pick-list title and footer: left + 1 + (width - length) / 2
};

// How a pick list ended (its ResultCode).
enum class PickResult {
  kEsc = 1,       // Esc, or an empty list
  kChosen = 2,    // Enter, or a letter that chose an item
  kSideways = 7,  // Left or Right
};

// How an entry field ended (its ResultCode).
enum class EditResult {
  kAccepted = 0,   // Enter, or Delete on a one-character text
  kCancelled = 7,  // Esc
};

// Arguments of PickList. PickList updates them as it goes: the title and footer are consumed
// (set to "" once drawn) and WinWidth, WinTop and WinRows keep their clamped values.
struct PickListArgs {
  std::vector<std::string> Items{};  // an item whose first character is code 255 is marked
  int WinRows = 0;                   // 0 means 24, then clamped
  int WinTop = 0;                    // 0 means 1, then clamped
  int WinWidth = 0;                  // below 5: computed from the items
  int WinLeft = 1;
  std::string ListTitle{};
  std::string ListFooter{};
  bool PlainBar = false;      // the bar line is drawn in MarkedPair
  bool LetterSelect = false;  // a key selects the first item that begins with it
  int CursorRow = 1;          // initial row of the bar
};

// An empty item list returns at once with kEsc and CurrentItem 0, drawing nothing.
struct PickListResult {
  PickResult ResultCode = PickResult::kEsc;
  // Enter, Esc: the bar's row in the window; a letter choice: the chosen item's index; Left or
  // Right: 1.
  int CursorRow = 1;
  int CurrentItem = 1;  // the item under the bar when the ending key was read
};

struct InputArgs {
  std::string WinTitle{};
  std::string WinPrompt{};
  int FieldWidth = 0;  // 0: derived from the window width
};

struct InputOutcome {
  std::string InputResult{};  // "" after Esc and after Enter on an empty field
  EditResult ResultCode = EditResult::kAccepted;
};

struct EditOutcome {
  std::string text{};
  EditResult ResultCode = EditResult::kAccepted;
};

// Errors: the toolkit runs no error-handled steps of its own. A failing screen operation (a
// window that does not fit on the screen, an empty item in a letter-select list) throws
// RuntimeError 5, which passes up to the caller's step and its reference; references 2000..2999
// are kept for the toolkit should it ever need steps of its own.
class Toolkit {
 public:
  Toolkit(Machine& machine, const Settings& settings);

  // What F1 in a pick list does (the help viewer); set by the shell.
  void SetHelp(std::function<void()> show_help) { show_help_ = std::move(show_help); }

  // Text mode 0, ScreenPair, screen cleared.
  void ResetScreen();
  void SetPair(const ColourPair& pair);
  const ColourScheme& colours() const { return settings_.Colours; }

  // Frames, shadows and area clearing. ClearArea erases LastArea in ScreenPair; ShadowCell
  // greys the cell at the cursor (keeping its character) and leaves WindowPair current.
  void ClearArea();
  void ShadowCell();
  // Box rows top .. top + rows + 1 and columns left .. left + width + 1, shadow beside and below;
  // sets LastArea to both. A box that would not fit on the screen, shadow included, is error 5
  // before anything is drawn. The caller sets WindowPair first.
  void DrawShadowBox(int top, int rows, int left, int width);
  void DrawBorderLine(int row, int left, int width, char corner1, char corner2);
  // A column that comes out at a half is rounded to the even one.
  void CentreText(const std::string& text, int row, int left, int width, Centring rule);
  Area LastArea;

  // The line editor, at the cursor, with `initial` already written before it. On Enter the
  // text is read back from the screen field (leading blanks removed, trailing blanks kept).
  EditOutcome EditLine(const std::string& initial, int FieldWidth);

  // Leaves the window drawn, LastArea set to it and WindowPair current. F1 runs the help
  // function and draws the list again (without the consumed title and footer).
  PickListResult PickList(PickListArgs& args);

  // Rows 10..17, centred. FieldWidth is updated when it was 0; the texts in args are left as
  // they are (each window uses them once). Erases itself; leaves ScreenPair current.
  InputOutcome InputWindow(InputArgs& args);
  // Returns true when Esc closed it. Erases itself.
  bool MessageWindow(const std::string& WinTitle, const std::string& WinPrompt);
  // The same window, without waiting; it stays until ClearArea or a cleared screen.
  void ShowMessage(const std::string& WinTitle, const std::string& WinPrompt);
  bool NoWait = false;

  // The title of a window whose drawing an error interrupted ("" when none); taking it clears it.
  std::string TakeInterruptedTitle();

 private:
  // Writes at the cursor in the colours in force, which moves on by the text's length. A write
  // never wraps or scrolls: one that ends in column 80 leaves the cursor there, and one that
  // would run past column 80 is error 5 (illegal function call) before anything is written.
  void Put(std::string_view text);
  // The box of DrawShadowBox, with an optional title on the top border and footer on the
  // bottom one (pick-list centring), each consumed (set to "") once drawn.
  void DrawFramedBox(int top, int rows, int left, int width, std::string& title,
                     std::string& footer);
  Key ReadKey();

  // The steps of PickList and EditLine, defined beside them.
  class PickListRun;
  class LineEditRun;

  Machine& machine_;
  const Settings& settings_;
  std::function<void()> show_help_;
  std::string title_in_progress_;
};

}  // namespace lv::ui
