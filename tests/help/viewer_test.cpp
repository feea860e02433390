// The help viewer as a user meets it: the window in the attribute's colours, scrolling by each
// key and its limits, leaving with Esc, and the message when the help file cannot be shown.
#include "help/viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

// Fills up with blanks to the width and cuts what is longer. It counts bytes, so the result is
// that many columns only for ASCII text.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A help file of numbered lines, "Line 1" .. "Line n", CR LF.
std::string NumberedLines(int count) {
  // The last line ends in CR LF too. That adds no empty line at the end, so the viewer counts
  // exactly count lines.
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

struct ViewerRun {
  bool completed = false;  // false: the viewer still waited for a key when the script ended
  // Stays -1 when the viewer never returned, which keeps that case apart from the statuses 0 and 1
  // the tests expect.
  int status = -1;
};

// Runs the viewer on the rig's machine with the rig's key script. The status is stored from inside
// the callback, so it is meaningful only when completed is true. Snapshots stay with the rig, and
// callers read them there afterwards.
ViewerRun View(Rig& rig, const std::string& tail, const std::vector<std::string>& folders) {
  ViewerRun run;
  run.completed = rig.Run([&] { run.status = help::RunHelpViewer(rig.machine, tail, folders); });
  return run;
}

// The text on window line n (1..22), without the blank after the border.
std::string Shown(const Snapshot& s, int n) {
  return s.TextAt(help::kFirstTextRow + n - 1, help::kTextColumn, 76);
}

// The footer is 45 columns wide, though longer in bytes because of the arrows. The 77 columns
// between the corners leave 32, hence 16 dashes on either side in the test below.
const std::string kFooter = " ↑↓ PgUp PgDn Home End: scroll    Esc: leave ";

TEST(HelpViewer, AFramedWindowInTheAttributesColours) {
  TempDir dir;
  dir.Write("lumavero.hlp", NumberedLines(50));
  Rig rig("{snap s}{Esc}", dir.path());
  const ViewerRun run = View(rig, "lumavero.hlp / 31", {dir.path()});
  ASSERT_TRUE(run.completed);
  const Snapshot& s = rig.Snap("s");

  // The title with its blanks takes 20 of the 77 columns between the corners. The other 57 are
  // split into 28 on the left and 29 on the right, and those 29 hold 16 dashes, the 12 columns of
  // the position and one last dash.
  EXPECT_EQ(s.Text(1), "┌" + Repeat("─", 28) + " Help: lumavero.hlp " + Repeat("─", 16) +
                           " 1-22 of 50 " + "─┐ ");
  EXPECT_EQ(s.Text(2), "│ " + Padded("Line 1", 76) + "│ ");
  EXPECT_EQ(s.Text(23), "│ " + Padded("Line 22", 76) + "│ ");
  EXPECT_EQ(s.Text(24), "└" + Repeat("─", 16) + kFooter + Repeat("─", 16) + "┘ ");
  EXPECT_EQ(s.Text(25), std::string(80, ' '));
  // Bright white on blue (31 = 1 * 16 + 15); the shadow grey on black beside and below.
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(s.Attributes(row), Repeat("1f", 79) + "07") << "row " << row;
  // The shadow is set one column to the right, so column 1 of the bottom row keeps the attribute
  // the screen was cleared with.
  EXPECT_EQ(s.Attributes(25), "1f" + Repeat("07", 79));
  EXPECT_FALSE(s.cursor_visible);
}

// PgDn moves by the 22 rows of the window: from 1 to 23, and then to 29 instead of 45, since 29 +
// 21 is the last line, 50. PgUp from the end goes back to 29 - 22 = 7.
TEST(HelpViewer, EachKeyScrollsAndBothEndsHold) {
  // 50 lines in 22 rows: the first line shown runs from 1 to 29.
  const struct {
    std::string keys;
    int first_shown;
  } cases[] = {
      {"", 1},
      {"{Down}", 2},
      {"{Down}{Down}{Up}", 2},
      {"{Up}", 1},
      {"{PgDn}", 23},
      {"{PgDn}{PgDn}", 29},
      {"{PgDn}{PgDn}{PgDn}", 29},
      {"{PgDn}{PgUp}", 1},
      {"{PgDn}{Down}{PgUp}", 2},
      {"{PgUp}", 1},
      {"{End}", 29},
      {"{End}{Down}", 29},
      {"{End}{Up}", 28},
      {"{End}{PgUp}", 7},
      {"{End}{Home}", 1},
      {"{Home}", 1},
      // Other keys change nothing (and do not leave).
      {"x{Enter}{Left}{Right}{F1}{Del}", 1},
      {"{Down}x{Enter}", 2},
  };
  TempDir dir;
  dir.Write("lumavero.hlp", NumberedLines(50));
  for (const auto& c : cases) {
    // A rig for each case, so every script starts at the top of the text. The snapshot is taken
    // before Esc, while the window is still up.
    Rig rig(c.keys + "{snap s}{Esc}", dir.path());
    const ViewerRun run = View(rig, "lumavero.hlp / 31", {dir.path()});
    ASSERT_TRUE(run.completed) << c.keys;
    const Snapshot& s = rig.Snap("s");
    const int last_shown = c.first_shown + 21;
    EXPECT_EQ(Shown(s, 1), Padded("Line " + std::to_string(c.first_shown), 76)) << c.keys;
    EXPECT_EQ(Shown(s, 22), Padded("Line " + std::to_string(last_shown), 76)) << c.keys;
    const std::string position =
        " " + std::to_string(c.first_shown) + "-" + std::to_string(last_shown) + " of 50 ";
    // The position ends in column 77 with one dash after it in column 78, whatever its length. "
    // 1-22 of 50 " has 12 characters, so it starts in column 78 - 12 = 66 and 13 columns are read.
    EXPECT_EQ(
        s.TextAt(1, 78 - static_cast<int>(position.size()), static_cast<int>(position.size()) + 1),
        position + "─")
        << c.keys;
  }
}

TEST(HelpViewer, AShortFileDoesNotScroll) {
  TempDir dir;
  dir.Write("lumavero.hlp", NumberedLines(3));
  Rig rig("{PgDn}{End}{Down}{snap s}{Esc}", dir.path());
  ASSERT_TRUE(View(rig, "lumavero.hlp / 31", {dir.path()}).completed);
  const Snapshot& s = rig.Snap("s");
  EXPECT_EQ(Shown(s, 1), Padded("Line 1", 76));
  EXPECT_EQ(Shown(s, 3), Padded("Line 3", 76));
  for (int n = 4; n <= 22; ++n) EXPECT_EQ(Shown(s, n), std::string(76, ' ')) << "line " << n;
  // These are columns 66 to 78: two dashes, the 10 characters of the position and the last dash.
  // The range ends at the last line of the text, not at the window's 22nd row.
  EXPECT_EQ(s.TextAt(1, 66, 13), Repeat("─", 2) + " 1-3 of 3 ─");
}

TEST(HelpViewer, ThePositionOfALongTextAndOfAnEmptyOne) {
  TempDir dir;
  dir.Write("long.hlp", NumberedLines(10000));
  dir.Write("empty.hlp", "");
  const struct {
    std::string tail;
    std::string keys;
    std::string border;  // the top border's columns 60..78
  } cases[] = {
      {"long.hlp / 31", "", Repeat("─", 3) + " 1-22 of 10000 ─"},
      // "9979-10000 of 10000" has no room there: the share of the text shown instead.
      {"long.hlp / 31", "{End}", Repeat("─", 12) + " 100% ─"},
      {"long.hlp / 31", "{PgDn}{PgDn}", Repeat("─", 2) + " 45-66 of 10000 ─"},
      {"empty.hlp / 31", "", Repeat("─", 19)},
  };
  for (const auto& c : cases) {
    Rig rig(c.keys + "{snap s}{Esc}", dir.path());
    ASSERT_TRUE(View(rig, c.tail, {dir.path()}).completed) << c.tail << " " << c.keys;
    EXPECT_EQ(rig.Snap("s").TextAt(1, 60, 19), c.border) << c.tail << " " << c.keys;
  }
}

TEST(HelpViewer, LongLinesWrapAtWordsAndTabsExpand) {
  TempDir dir;
  const std::string words = Repeat("word ", 20);  // 100 characters
  dir.Write("lumavero.hlp", "\tTabbed\r\n" + words + "\r\nNext\r\n");
  Rig rig("{snap s}{Esc}", dir.path());
  ASSERT_TRUE(View(rig, "lumavero.hlp / 31", {dir.path()}).completed);
  const Snapshot& s = rig.Snap("s");
  EXPECT_EQ(Shown(s, 1), Padded("        Tabbed", 76));
  // Sixteen words would need 16 * 4 + 15 = 79 columns, more than the 76 there are, so 15 stay on
  // this row and 5 go to the next. Padded makes the trailing blank of the repeated words
  // irrelevant.
  EXPECT_EQ(Shown(s, 2), Padded(Repeat("word ", 15), 76));
  EXPECT_EQ(Shown(s, 3), Padded(Repeat("word ", 5), 76));
  EXPECT_EQ(Shown(s, 4), Padded("Next", 76));
}

TEST(HelpViewer, EscLeavesACleanScreen) {
  TempDir dir;
  dir.Write("lumavero.hlp", NumberedLines(50));
  Rig rig("{Down}{Esc}", dir.path());
  const ViewerRun run = View(rig, "lumavero.hlp / 31", {dir.path()});
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.status, 0);
  // Both keys of the script were taken by the viewer, and Esc was the one that ended it.
  EXPECT_EQ(rig.front.KeysLeft(), 0u);
  const Snapshot s = rig.Snap();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.Text(row), std::string(80, ' ')) << "row " << row;
    // All 80 columns carry the attribute again, including column 80 and the bottom row, where the
    // shadow had been.
    EXPECT_EQ(s.Attributes(row), Repeat("1f", 80)) << "row " << row;
  }
  EXPECT_TRUE(s.cursor_visible);
}

TEST(HelpViewer, TheColoursOfTheAttribute) {
  const struct {
    std::string tail;
    std::string attribute;  // as the snapshot writes it
  } cases[] = {
      {"lumavero.hlp / 78", "4e"},  // yellow on red
      {"lumavero.hlp / 7", "07"},  {"lumavero.hlp /112", "70"},
      {"lumavero.hlp", "07"},      // none given
      {"lumavero.hlp / 0", "07"},  // black on black cannot be read
      {"lumavero.hlp / xy", "07"},
  };
  TempDir dir;
  dir.Write("lumavero.hlp", NumberedLines(5));
  for (const auto& c : cases) {
    Rig rig("{snap s}{Esc}", dir.path());
    ASSERT_TRUE(View(rig, c.tail, {dir.path()}).completed) << c.tail;
    const Snapshot& s = rig.Snap("s");
    // The attribute is written as two hexadecimal digits, background first: 78 = 4 * 16 + 14 gives
    // 4e, and 112 = 7 * 16 gives 70. The shadow stays 07 whatever the window's colours are.
    EXPECT_EQ(s.Attributes(2), Repeat(c.attribute, 79) + "07") << c.tail;
    EXPECT_EQ(s.Attributes(25), c.attribute + Repeat("07", 79)) << c.tail;
  }
}

TEST(HelpViewer, LooksInTheFoldersInTurn) {
  TempDir current, beside, share;
  // Only the last folder has the file, and in capitals, so the search has to pass two empty
  // folders and still match the lower-case name.
  share.Write("LUMAVERO.HLP", "From the share folder\r\n");
  Rig rig("{snap s}{Esc}", current.path());
  const ViewerRun run =
      View(rig, "lumavero.hlp / 31", {current.path(), beside.path(), share.path()});
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Shown(rig.Snap("s"), 1), Padded("From the share folder", 76));
}

TEST(HelpViewer, AHelpFileThatCannotBeShownGetsAMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("folder.hlp"));
  const struct {
    std::string tail;
    std::string first_line;
    std::string second_line;
  } cases[] = {
      {"lumavero.hlp / 31", "Help file lumavero.hlp", "was not found."},
      {"folder.hlp / 31", "Help file folder.hlp", "is a folder, not a file."},
      {"/dev/null / 31", "Help file /dev/null", "is a device or a pipe, not a file."},
      {"C:\\LUMAVERO.HLP / 31", "Help file C:\\LUMAVERO.HLP", "was not found."},
  };
  for (const auto& c : cases) {
    Rig rig("{snap s}{Esc}", dir.path());
    const ViewerRun run = View(rig, c.tail, {dir.path()});
    ASSERT_TRUE(run.completed) << c.tail;
    // Esc closes the message as it closes the help window, but the status stays 1 because no help
    // was shown.
    EXPECT_EQ(run.status, 1) << c.tail;
    const Snapshot& s = rig.Snap("s");
    std::string rows = s.Text(12) + "\n" + s.Text(13) + "\n" + s.Text(14);
    EXPECT_NE(s.Text(12).find(c.first_line), std::string::npos) << rows;
    EXPECT_NE(s.Text(13).find(c.second_line), std::string::npos) << rows;
    EXPECT_NE(s.Text(14).find("Press Enter"), std::string::npos) << rows;
    EXPECT_NE(s.Text(10).find("┌"), std::string::npos) << "framed";
    // find gives an offset in bytes. It serves as a column only while one-byte characters, such as
    // blanks, stand before the corner; the 1 is added because columns count from 1.
    const std::size_t corner = s.Text(10).find("┌");
    EXPECT_EQ(s.At(10, static_cast<int>(corner) + 1).attr, 0x1f) << "in the attribute's colours";
    // Whatever key closed it, the screen is left clean.
    const Snapshot after = rig.Snap();
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(after.Text(row), std::string(80, ' ')) << c.tail << ", row " << row;
  }
}

TEST(HelpViewer, EnterClosesTheMessageToo) {
  TempDir dir;
  Rig rig("{Enter}", dir.path());
  const ViewerRun run = View(rig, "lumavero.hlp / 31", {dir.path()});
  // Enter is the script's only key, so a message that ignored it would leave completed false.
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.status, 1);
}

TEST(HelpViewer, ALongNameIsShortenedFromTheFront) {
  TempDir dir;
  const std::string name = Repeat("a", 60) + ".hlp";
  dir.Write(name, "text\r\n");
  Rig rig("{snap s}{Esc}", dir.path());
  ASSERT_TRUE(View(rig, name + " / 31", {dir.path()}).completed);
  const Snapshot& s = rig.Snap("s");
  // The name has 64 characters, and the title shows 28: three dots, 21 letters and the extension.
  // The end of the name is what survives.
  EXPECT_NE(s.Text(1).find(" Help: ..." + Repeat("a", 21) + ".hlp "), std::string::npos)
      << s.Text(1);

  Rig missing("{snap s}{Esc}", dir.path());
  // The added x makes a name that is not in the folder, which brings up the message instead of the
  // window. It is cut off with the front of the name; the message has room for 50 characters, 3 +
  // 43 + 4.
  ASSERT_TRUE(View(missing, "x" + name + " / 31", {dir.path()}).completed);
  EXPECT_NE(missing.Snap("s").Text(12).find("Help file ..." + Repeat("a", 43) + ".hlp"),
            std::string::npos);
}

}  // namespace
}  // namespace lv::test
