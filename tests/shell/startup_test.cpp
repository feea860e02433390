// Start-up: the seed, the title screen and the two settings files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/lvsimu.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

// The low tick byte plus 128 times the high byte is taken as a signed 16-bit number and written
// with a leading blank or minus sign; characters 4 and 5 of that text are the seed. For 10282 the
// text is " 10282", its characters 4 and 5 are "2" and "8", and the seed is 28. A text too short
// for both uses what is there, and 0 when it has neither.
TEST(SeedFromTicks, TakesCharactersFourAndFiveOfTheNumberText) {
  struct Case {
    int b0, b1, seed;
  } cases[] = {
      {10282 % 128, 10282 / 128, 28},  // t = 10282: " 10282"
      {142, 0, 2},                     // " 142": character 4 only
      {42, 0, 0},                      // fewer than four characters
      {99, 0, 0},
      {100, 0, 0},
      {109, 0, 9},
      {255, 255, 64},  // t = 32895 wraps to -32641: "-32641"
      {72, 255, 71},   // t = 32712
  };
  for (const Case& c : cases) {
    // The argument packs the bytes in the usual way, with weight 256 for b1, while t weighs b1
    // with 128. The two differ on purpose, and the t shown on failure is the value before it wraps
    // to 16 bits.
    auto ticks = static_cast<std::uint16_t>(c.b0 + 256 * c.b1);
    int t = c.b0 + 128 * c.b1;
    EXPECT_EQ(shell::SeedFromTicks(ticks), c.seed) << "b0=" << c.b0 << " b1=" << c.b1 << " t=" << t;
  }
  // t = -32696 is b0 + 128 * b1 = 32840: b1 = 255, b0 = 200.
  EXPECT_EQ(shell::SeedFromTicks(static_cast<std::uint16_t>(200 + 256 * 255)), 69);
  // Four or five digits: the third and fourth digits.
  EXPECT_EQ(shell::SeedFromTicks(static_cast<std::uint16_t>(34 + 256 * 10)), 14);  // t = 1314
}

TEST(StartUp, TitleScreenWithoutSettingsFiles) {
  TempDir dir;
  RunResult run = RunLvsimu(dir.path(), "{snap missing}{Enter}{snaptune title}{snap menu}{Esc}");
  // The variable holds the snapshot named "missing", taken while the message waits for Enter. At
  // that point the title and the message are on the screen together.
  const Snapshot& title = run.Snap("missing");
  EXPECT_EQ(title.TextAt(12, 34, 13), "LUMAVERO 2.10");
  EXPECT_EQ(title.TextAt(14, 24, 31), "Data Generation and Simulations");
  EXPECT_EQ(title.At(12, 34).attr, 0x0f);
  EXPECT_EQ(title.Text(20), std::string(80, ' ')) << "no path line without lvcfg.ini";
  // The module list message, followed by the input line below it.
  EXPECT_EQ(title.TextAt(19, 1, 51), "The file LVMENU.INI is missing or bad...Press Enter");
  // Here the input waits on the line below the message. An empty list file differs:
  // EmptyModuleListWarnsOnTheSameLine finds the cursor right behind the text.
  EXPECT_EQ(title.cursor_row, 20);
  EXPECT_EQ(title.cursor_column, 1);
  // The title stays for the tune's length; then the menu comes in the fallback colours.
  EXPECT_EQ(run.EventsStartingWith("tune ").at(0), "tune MFp1p8");
  EXPECT_GE(run.elapsed, 2.25);
  const Snapshot& menu = run.Snap("menu");
  // Without lvcfg.ini row 1 is shown 0 on 7 (0x70) and the frame 7 on 0 (0x07).
  EXPECT_EQ(menu.At(1, 1).attr, 0x70);
  EXPECT_EQ(menu.At(6, 17).attr, 0x07);
  EXPECT_EQ(run.status, 0);
}

struct SettingsCase {
  std::string name;
  std::string lvcfg;
  std::string path_row;  // row 20 of the title screen, trimmed
  // An attribute is 16 times the background plus the foreground. The colours 14,4,1,3 give 4 * 16
  // + 14 = 0x4e for the screen and 3 * 16 + 1 = 0x31 for the window.
  int screen_attr;       // of the menu frame
  int window_attr;       // of row 1
};

class SettingsFile : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, PathLineAndColours) {
  const SettingsCase& c = GetParam();
  TempDir dir;
  dir.Write("lvcfg.ini", c.lvcfg);
  // A good module list keeps the start-up message away, so the script needs no Enter and the title
  // shows nothing but its own lines.
  dir.Write("LVMENU.INI", "LVSTAT,\"Statistics\"\r\n");
  RunResult run = RunLvsimu(dir.path(), "{snaptune title}{snap menu}{Esc}");
  std::string row = run.Snap("title").Text(20);
  // For a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole row is erased
  // and compares equal to an empty path_row.
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, c.path_row);
  const Snapshot& menu = run.Snap("menu");
  EXPECT_EQ(menu.At(6, 17).attr, c.screen_attr);
  EXPECT_EQ(menu.At(1, 1).attr, c.window_attr);
}

// "Default file path is :" has 22 characters. The expected rows agree with a start column of 40
// minus half the length, halves going to the even number. With 56 more characters that is 40 - 39
// = 1, the first column; with 57 it is 40 - 39.5 = 0.5, which becomes 0 and is no column.
const std::string k56(56, 'p');
const std::string k57(57, 'p');

// The colours count as a set of four: a foreground of 20, a background of 9 or a missing fourth
// value brings the fallback 0x07 and 0x70 for both pairs, although the path line has already been
// shown. Path57 loses its path line and its colours together. OnePerLine shows that a line end
// separates values as well as a comma does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(SettingsCase{"Full", "D:\\DATA\\\r\n2\r\n15,1,0,7\r\n",
                                 std::string(24, ' ') + "Default file path is :D:\\DATA\\", 0x1f,
                                 0x70},
                    SettingsCase{"OnePerLine", "x\r\n2\r\n14\r\n4\r\n1\r\n3\r\n",
                                 std::string(27, ' ') + "Default file path is :x", 0x4e, 0x31},
                    SettingsCase{"PathOnly", "C:\\\r\n",
                                 std::string(27, ' ') + "Default file path is :C:\\", 0x07, 0x70},
                    SettingsCase{"EmptyPath", "\r\n2\r\n15,1,0,7\r\n",
                                 std::string(28, ' ') + "Default file path is :", 0x1f, 0x70},
                    SettingsCase{"ModeZero", "\r\n0\r\n15,1,0,7\r\n",
                                 std::string(28, ' ') + "Default file path is :", 0x1f, 0x70},
                    SettingsCase{"Path56", k56 + "\r\n2\r\n15,1,0,7\r\n",
                                 "Default file path is :" + k56, 0x1f, 0x70},
                    SettingsCase{"Path57", k57 + "\r\n2\r\n15,1,0,7\r\n", "", 0x07, 0x70},
                    SettingsCase{"ColourThatCannotBeShown", "\r\n2\r\n20,1,0,7\r\n",
                                 std::string(28, ' ') + "Default file path is :", 0x07, 0x70},
                    SettingsCase{"BackgroundThatCannotBeShown", "\r\n2\r\n7,0,0,9\r\n",
                                 std::string(28, ' ') + "Default file path is :", 0x07, 0x70},
                    SettingsCase{"FourthColourMissing", "\r\n2\r\n15,1,0\r\n",
                                 std::string(28, ' ') + "Default file path is :", 0x07, 0x70}),
    [](const testing::TestParamInfo<SettingsCase>& param_info) { return param_info.param.name; });

TEST(StartUp, ScreenModeFromTheSettings) {
  // A mode above zero is kept, even when no colours follow it ("9"). Zero, a negative number and a
  // missing mode all give 2.
  struct Case {
    std::string lvcfg;
    int mode;
  } cases[] = {{"\r\n8\r\n7,0,0,7\r\n", 8},
               {"\r\n0\r\n7,0,0,7\r\n", 2},
               {"\r\n-1\r\n7,0,0,7\r\n", 2},
               {"\r\n", 2},
               {"\r\n9\r\n", 9}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("lvcfg.ini", c.lvcfg);
    dir.Write("LVMENU.INI", "LVSTAT,\"Statistics\"\r\n");
    Rig rig("{Esc}", dir.path());
    shell::LvSimu app(rig.machine);
    // LoadSettings runs alone, without the title or the menu, so that the settings can be read
    // from the object afterwards.
    rig.Run([&] { app.LoadSettings(); });
    EXPECT_EQ(app.settings.ScreenMode, c.mode) << c.lvcfg;
  }
}

TEST(StartUp, EmptyModuleListWarnsOnTheSameLine) {
  TempDir dir;
  dir.Write("LVMENU.INI", "");
  RunResult run = RunLvsimu(dir.path(), "{snap warning}{Enter}{snap menu}{Esc}");
  const Snapshot& warning = run.Snap("warning");
  EXPECT_EQ(warning.TextAt(19, 1, 59),
            "WARNING:The file LVMENU.INI is missing or bad...Press Enter");
  // The message fills columns 1 to 59 of row 19, and the cursor waits right behind it in column
  // 60.
  EXPECT_EQ(warning.cursor_row, 19);
  EXPECT_EQ(warning.cursor_column, 60);
  // Seven items: the frame's bottom border on row 16.
  EXPECT_EQ(run.Snap("menu").At(16, 17).ch, 192);
}

TEST(StartUp, ModuleListEntries) {
  TempDir dir;
  std::string list;
  for (int k = 1; k <= 12; ++k)
    list += "M" + std::to_string(k) + ",\"Module " + std::to_string(k) + "\"\r\n";
  // Replaces the two characters "M1", so the first entry of the list gets this program's own id
  // and keeps the text "Module 1".
  list.replace(0, 2, "LVSIMU");  // entry 1 is this program
  dir.Write("LVMENU.INI", "lvsimu,\"lower\"\r\n" + list);
  Rig rig("", dir.path());
  shell::LvSimu app(rig.machine);
  rig.Run([&] { app.LoadSettings(); });
  // Thirteen entries are in the file and ten are kept. With the six fixed items in front and the
  // quit item behind, the menu has 6 + 10 + 1 = 17 items, and the modules take the indexes 6 to
  // 15.
  ASSERT_EQ(app.ModuleList.size(), 10u);
  ASSERT_EQ(app.MenuItems.size(), 17u);
  EXPECT_EQ(app.MenuItems[6].Text, "1) lower") << "the id in lower case is not this program";
  EXPECT_EQ(app.MenuItems[7].Text, "2) >>>Module 1<<<");
  // The extra entry at the top moves the others down by one, so number 10 is "Module 9" and the
  // entries from "Module 10" on are dropped.
  EXPECT_EQ(app.MenuItems[15].Text, "10) Module 9");
  EXPECT_EQ(app.MenuItems[16].Text, "Esc) QUIT:End the program");
}

TEST(StartUp, BrokenModuleListKeepsTheEntryReached) {
  TempDir dir;
  // The second line has an id but no description, so the file ends in the middle of an entry. The
  // message appears, yet the entry stays in the list with its id and an empty text.
  dir.Write("LVMENU.INI", "LVSTAT,\"Statistics\"\r\nLVDATA\r\n");
  Rig rig("{snap broken}{Enter}", dir.path());
  shell::LvSimu app(rig.machine);
  rig.Run([&] { app.LoadSettings(); });
  EXPECT_EQ(rig.Snap("broken").TextAt(19, 1, 40), "The file LVMENU.INI is missing or bad...");
  ASSERT_EQ(app.ModuleList.size(), 2u);
  EXPECT_EQ(app.ModuleList[1].ModuleId, "LVDATA");
  EXPECT_EQ(app.ModuleList[1].ModuleText, "");
}

TEST(StartUp, KeysTypedDuringTheTitleNeverReachTheMenu) {
  TempDir dir;
  dir.Write("LVMENU.INI", "LVSTAT,\"Statistics\"\r\n");
  // The early {Esc} and c must be lost. In the menu the {Esc} would quit before the snapshot, and
  // c would choose an item at once; the snapshot has to show the untouched menu instead.
  RunResult run = RunLvsimu(dir.path(), "{now}{Esc}{now}c{snap menu}{Esc}");
  EXPECT_EQ(run.Snap("menu").TextAt(7, 19, 21), "A) Generate Data Sets");
  EXPECT_EQ(run.status, 0);
}

// The installed samples: read only where the current folder holds neither settings file.
const std::string kSampleSettings = "\r\n2\r\n15,1,0,7\r\n";
// The wording serves as a marker: tests look for it on the screen to tell whether the list came
// from the samples or from the current folder.
const std::string kSampleModules = "LVSTAT,\"Statistics from the samples\"\r\n";

RunOptions WithShare(const std::string& share_dir) {
  RunOptions options;
  options.share_dir = share_dir;
  return options;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no fixed order, so they are sorted before a
  // comparison. Capitals come first, which puts LVMENU.INI ahead of lvcfg.ini.
  std::sort(names.begin(), names.end());
  return names;
}

// Rows are searched one at a time, so a text that runs over the end of a row is not found.
bool Shows(const Snapshot& snap, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (snap.Text(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(InstalledSamples, AFreshFolderGetsTheSamplesAndKeepsItsOwnFiles) {
  TempDir home, share;
  share.Write("lvcfg.ini", kSampleSettings);
  share.Write("LVMENU.INI", kSampleModules);
  // The menu straight away (no message about a missing module list); a database generated and
  // opened by listing it; then the module entry, which hands the database over in pass.zed.
  RunResult run = RunLvsimu(home.path(),
                            "{snap menu}a1{Enter}{Enter}1,1{Enter}2{Enter}new{Enter}{Enter}"
                            "e{Enter}{Enter}{End}{Up}{Enter}",
                            WithShare(share.path()));
  const Snapshot& menu = run.Snap("menu");
  EXPECT_EQ(menu.TextAt(14, 19, 30), "1) Statistics from the samples");
  EXPECT_EQ(menu.At(6, 17).attr, 0x1f) << "the colours of the sample settings";
  EXPECT_TRUE(home.Exists("NEW.dbf"));
  // The result does not depend on whether an LVSTAT program can be started: with a database open
  // the hand-over is written, and it stays after a failed start too.
  EXPECT_EQ(home.Read("pass.zed"), "NEW.dbf\r\n");
  EXPECT_EQ(FolderEntries(share.path()), (std::vector<std::string>{"LVMENU.INI", "lvcfg.ini"}))
      << "nothing is written into the share folder";
  EXPECT_EQ(share.Read("lvcfg.ini"), kSampleSettings);
}

TEST(InstalledSamples, AFolderWithEitherFileReadsOnlyItsOwn) {
  // One file of either kind is enough to turn the samples off, even when it is empty or its name
  // is in another case. What the folder lacks is then treated as missing and not filled in from
  // the share folder.
  struct Case {
    std::string name;
    std::string file;  // the one file the current folder holds
    std::string contents;
    std::string message;  // of the title screen about the module list, if any
    int screen_attr;      // of the menu frame
  } cases[] = {
      {"settings only", "lvcfg.ini", kSampleSettings,
       "The file LVMENU.INI is missing or bad...Press Enter", 0x1f},
      {"module list only, in another case", "lvmenu.ini", "LVDATA,\"Data\"\r\n", "", 0x07},
      {"an empty module list", "LVMENU.INI", "",
       "WARNING:The file LVMENU.INI is missing or bad...Press Enter", 0x07},
  };
  TempDir share;
  // These colours would give a frame of 0x4e, which no case expects, so settings taken from the
  // share folder by mistake would show up.
  share.Write("lvcfg.ini", "\r\n2\r\n14,4,1,3\r\n");
  share.Write("LVMENU.INI", kSampleModules);
  for (const Case& c : cases) {
    TempDir home;
    home.Write(c.file, c.contents);
    // The snapshot is taken at the program's first wait for a key. With a message that is the
    // title screen, and an Enter has to follow; without one it is already the menu.
    const std::string keys = c.message.empty() ? "{snap title}{Esc}" : "{snap title}{Enter}{Esc}";
    RunResult run = RunLvsimu(home.path(), keys, WithShare(share.path()));
    const Snapshot& title = run.Snap("title");
    if (c.message.empty()) {
      EXPECT_FALSE(Shows(title, "LVMENU.INI")) << c.name;
      EXPECT_EQ(title.At(6, 17).attr, c.screen_attr) << c.name;  // the menu, at once
    } else {
      EXPECT_TRUE(Shows(title, c.message)) << c.name;
      // The last screen is the one cleared on quitting. The frame is gone, but its cells still
      // have the screen colours, so the attribute can be checked there.
      EXPECT_EQ(run.Last().At(6, 17).attr, c.screen_attr) << c.name;
    }
    EXPECT_FALSE(Shows(title, "Statistics from the samples")) << c.name;
  }
}

TEST(InstalledSamples, NoneOrMissingSamplesReadNothingElse) {
  TempDir home, empty_share;
  // No share folder, an empty one and a path that does not exist have to look the same to the
  // user: the usual message, then the menu in the fallback colours.
  for (const std::string& share_dir :
       {std::string(), empty_share.path(), empty_share.PathOf("no-such-folder")}) {
    RunResult run =
        RunLvsimu(home.path(), "{snap title}{Enter}{snap menu}{Esc}", WithShare(share_dir));
    EXPECT_EQ(run.Snap("title").TextAt(19, 1, 51),
              "The file LVMENU.INI is missing or bad...Press Enter")
        << "share folder '" << share_dir << "'";
    EXPECT_EQ(run.Snap("menu").At(6, 17).attr, 0x07) << share_dir;
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
}  // namespace lv::test
