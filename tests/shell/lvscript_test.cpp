// The scripted runner as outside checks use it: the command line, the output folder and the
// exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kRunner = std::string(LV_BINARY_DIR) + "/lvscript";

int RunIn(const TempDir& dir, const std::string& arguments) {
  std::string command =
      "cd '" + dir.path() + "' && '" + kRunner + "' " + arguments + " >stdout.txt 2>stderr.txt";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Lvscript, RunsTheProgramAndWritesSnapshotsAndTheLog) {
  TempDir dir;
  dir.Write("keys.txt", "{Enter}{snap menu}\r\n{Down}{Esc}");
  ASSERT_EQ(RunIn(dir, "--keys keys.txt --out out --ticks 12345 lvsimu"), 0)
      << dir.Read("stderr.txt");
  EXPECT_EQ(dir.Read("out/events.log"), "tune MFp1p8\nsnap menu\nsnap exit\nexit 0\n");
  std::string menu = dir.Read("out/menu.json");
  EXPECT_EQ(menu.rfind("{\"mode\": 0, \"cursor\": [", 0), 0u) << menu;
  EXPECT_NE(menu.find("A) Generate Data Sets"), std::string::npos);
  EXPECT_TRUE(dir.Exists("out/exit.json"));
  EXPECT_FALSE(dir.Exists("out/menu.pbm")) << "no pixels in the text mode";
}

TEST(Lvscript, KeysFromStandardInputAndTheirEnd) {
  TempDir dir;
  EXPECT_EQ(RunIn(dir, "lvsimu < /dev/null"), 3);
  EXPECT_TRUE(dir.Exists("lvscript-out/end.json"));
  EXPECT_EQ(dir.Read("lvscript-out/events.log"), "snap end\n");
}

TEST(Lvscript, ReadsTheInstalledSamplesOnlyWhenAskedTo) {
  TempDir share, dir;
  share.Write("lvcfg.ini", "\r\n2\r\n15,1,0,7\r\n");
  share.Write("LVMENU.INI", "LVSTAT,\"Statistics from the samples\"\r\n");
  dir.Write("keys.txt", "{snap first}{Esc}");
  ASSERT_EQ(RunIn(dir, "--keys keys.txt --share '" + share.path() + "' lvsimu"), 0)
      << dir.Read("stderr.txt");
  EXPECT_NE(dir.Read("lvscript-out/first.json").find("1) Statistics from the samples"),
            std::string::npos)
      << "the menu from the samples";
  EXPECT_EQ(RunIn(dir, "--keys keys.txt lvsimu"), 3);
  EXPECT_NE(dir.Read("lvscript-out/first.json").find("The file LVMENU.INI is missing or bad"),
            std::string::npos)
      << "without --share only the current folder counts";
}

TEST(Lvscript, UsageErrors) {
  TempDir dir;
  for (std::string arguments : {"", "lvfoo", "--ticks 70000 lvsimu", "--ticks x lvsimu", "--keys",
                                "--share", "lvsimu -- tail", "--keys missing.txt lvsimu"}) {
    EXPECT_EQ(RunIn(dir, arguments + " </dev/null"), 2) << arguments;
    EXPECT_NE(dir.Read("stderr.txt").find("lvscript:"), std::string::npos) << arguments;
  }
  dir.Write("bad.txt", "{Nope}");
  EXPECT_EQ(RunIn(dir, "--keys bad.txt lvsimu"), 2);
}

TEST(Lvscript, RendersSoundIntoAWavFile) {
  TempDir dir;
  dir.Write("keys.txt", "{Enter}{Esc}");
  ASSERT_EQ(RunIn(dir, "--keys keys.txt --wav sound.wav lvsimu"), 0);
  std::string wav = dir.Read("sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // 2.25 s of rest at 22050 samples a second.
  EXPECT_EQ(wav.size() - 44, static_cast<std::size_t>(2.25 * 22050));
}

}  // namespace
}  // namespace lv::test
