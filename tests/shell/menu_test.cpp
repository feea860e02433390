// The main menu: layout, keys and dispatch.
#include <gtest/gtest.h>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

constexpr std::uint8_t kScreenAttr = 0x1f;  // 15 on 1
constexpr std::uint8_t kWindowAttr = 0x70;  // 0 on 7

std::string Modules(int count) {
  std::string list;
  for (int k = 1; k <= count; ++k)
    list += "MOD" + std::to_string(k) + ",\"Module number " + std::to_string(k) + "\"\r\n";
  return list;
}

// A folder with settings (15 on 1, 0 on 7) and a module list.
struct MenuFolder {
  explicit MenuFolder(const std::string& modules) {
    dir.Write("lvcfg.ini", "\r\n2\r\n15,1,0,7\r\n");
    dir.Write("LVMENU.INI", modules);
  }
  RunResult Run(const std::string& keys) { return RunLvsimu(dir.path(), keys); }
  TempDir dir;
};

// The menu item highlighted on a screen: its row, found by the highlight's attribute at the
// column after the frame's left border and blank.
int HighlightedRow(const Snapshot& snap, int left) {
  int found = 0;
  for (int row = 2; row <= 24; ++row)
    if (snap.At(row, left + 2).attr == kWindowAttr) found = found == 0 ? row : -1;
  return found;
}

TEST(MainMenu, LayoutWithoutModules) {
  MenuFolder folder("");
  RunResult run = folder.Run("{Enter}{snap menu}{Esc}");
  const Snapshot& s = run.Snap("menu");
  EXPECT_EQ(s.Text(1),
            "Choose menu option with arrow keys, Press Enter to select . . .         "
            "Help:F1 ");
  std::string row1_attributes;
  for (int column = 1; column <= 79; ++column) row1_attributes += "70";
  EXPECT_EQ(s.Attributes(1), row1_attributes + "1f");
  EXPECT_EQ(s.Text(25),
            "No database currently open               "
            "LVSIMU:Data Generation and Simulations ");
  EXPECT_EQ(s.At(25, 79).attr, kWindowAttr);
  EXPECT_EQ(s.At(25, 80).attr, kScreenAttr);
  // Seven items: top 6, items on rows 7..12, separators on rows 13 and 14, quit on row 15.
  std::string top_border = "┌";
  for (int i = 0; i < 46; ++i) top_border += "─";
  EXPECT_EQ(s.TextAt(6, 17, 48), top_border + "┐");
  // Each item padded to W + 1 = 45 cells between the borders.
  EXPECT_EQ(s.TextAt(7, 17, 48), "│ A) Generate Data Sets" + std::string(24, ' ') + "│");
  EXPECT_EQ(s.TextAt(11, 17, 48), "│ E) List values from a database to the screen │");
  EXPECT_EQ(s.TextAt(13, 17, 3), "│══");
  EXPECT_EQ(s.TextAt(14, 62, 3), "══│");
  EXPECT_EQ(s.TextAt(15, 17, 30), "│ Esc) QUIT:End the program   ");
  EXPECT_EQ(s.TextAt(16, 17, 1), "└");
  EXPECT_EQ(s.TextAt(16, 64, 1), "┘");
  EXPECT_EQ(s.At(6, 17).attr, kScreenAttr);
  // Item 1 highlighted over W + 1 cells; the border and the blank keep the screen colours.
  EXPECT_EQ(s.At(7, 18).attr, kScreenAttr);
  for (int column = 19; column <= 63; ++column) EXPECT_EQ(s.At(7, column).attr, kWindowAttr);
  EXPECT_EQ(s.At(7, 64).attr, kScreenAttr);
  EXPECT_FALSE(s.cursor_visible);
}

TEST(MainMenu, GeometryFollowsTheModuleCount) {
  struct Case {
    int modules, top, bottom;
  } cases[] = {{0, 6, 16}, {1, 6, 17}, {3, 5, 18}, {7, 3, 20}, {10, 2, 22}};
  for (const Case& c : cases) {
    MenuFolder folder(Modules(c.modules));
    RunResult run = folder.Run(std::string(c.modules == 0 ? "{Enter}" : "") + "{snap menu}{Esc}");
    const Snapshot& s = run.Snap("menu");
    EXPECT_EQ(s.At(c.top, 17).ch, 218) << c.modules << " modules";
    EXPECT_EQ(s.At(c.bottom, 17).ch, 192) << c.modules << " modules";
    if (c.modules > 0) {
      EXPECT_EQ(s.TextAt(c.top + 8, 19, 19), "1) Module number 1 ") << c.modules << " modules";
      EXPECT_EQ(s.At(c.top + c.modules + 8, 18).ch, 205) << "second separator";
    }
  }
}

TEST(MainMenu, MovingKeysWrapAndHighlight) {
  struct Case {
    std::string keys;
    int row;  // highlighted row with one module entry: items on 7..12, module 14, quit 16
  } cases[] = {
      {"", 7},        {"{Up}", 16},       {"{Up}{Down}", 7},
      {"{End}", 16},  {"{End}{Home}", 7}, {"{Down}{Down}", 9},
      {"{PgDn}", 8},  {"{Left}", 8},      {"{Right}", 16},
      {"{PgUp}", 16}, {"{Up}{Up}", 14},   {"x", 7},
      {"{Del}", 7},
  };
  for (const Case& c : cases) {
    MenuFolder folder(Modules(1));
    RunResult run = folder.Run(c.keys + "{snap menu}{Esc}");
    EXPECT_EQ(HighlightedRow(run.Snap("menu"), 17), c.row) << "keys " << c.keys;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(MainMenu, WaysToQuit) {
  for (std::string keys : {"{Esc}", "{End}{Enter}", "F", "f", "{Down}{Esc}"}) {
    MenuFolder folder(Modules(1));
    RunResult run = folder.Run(keys);
    EXPECT_EQ(run.status, 0) << keys;
    EXPECT_EQ(run.events.back(), "exit 0") << keys;
    EXPECT_EQ(run.Last().Text(7), std::string(80, ' ')) << "screen cleared on quitting: " << keys;
  }
}

TEST(MainMenu, OwnEntryBeepsAndHighlightsItemOne) {
  MenuFolder folder("LVSTAT,\"Statistics\"\r\nLVSIMU,\"Simulations\"\r\n");
  RunResult run = folder.Run("{Down}{snap before}2{snap after}{Esc}");
  EXPECT_EQ(run.Snap("before").TextAt(8, 19, 17), "B) 95% Confidence");
  EXPECT_EQ(run.Snap("after").TextAt(15, 19, 20), "2) >>>Simulations<<<");
  EXPECT_EQ(HighlightedRow(run.Snap("after"), 17), 7);
  EXPECT_TRUE(run.HasEvent("beep"));
  EXPECT_TRUE(run.EventsStartingWith("exec ").empty());
}

TEST(MainMenu, AnOverlongDescriptionIsCutToTheScreen) {
  MenuFolder folder("LVSTAT,\"" + std::string(90, 'd') + "\"\r\n");
  RunResult run = folder.Run("{snap menu}{Esc}");
  const Snapshot& s = run.Snap("menu");
  EXPECT_EQ(s.TextAt(14, 1, 80), "│ 1) " + std::string(73, 'd') + " │");
  EXPECT_EQ(run.status, 0);
}

TEST(MainMenu, TenModulesTheDigitOneChoosesEntryTen) {
  MenuFolder folder(Modules(10));
  // Entry 10 (MOD10) is not startable here: the swap-disk prompt follows its start.
  RunResult run = folder.Run("1{snap swap}{Enter}{snap menu}{Esc}");
  EXPECT_EQ(run.Snap("swap").TextAt(1, 1, 27), "Swapping to MOD10 module...");
}

TEST(MainMenu, ShortcutChoosesAtOnceAndTheItemStaysHighlighted) {
  MenuFolder folder(Modules(1));
  // Listing values: with no database files and no name given, the continue answer comes back.
  RunResult run = folder.Run("e{Enter}c{Enter}{snap back}{Esc}");
  EXPECT_EQ(HighlightedRow(run.Snap("back"), 17), 11);
}

}  // namespace
}  // namespace lv::test
