// The scripted runner as outside checks use it: the command line, the output folder and the
// exit statuses.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

// Needed here just for the direct exec in RunWithFileSizeLimit; the other tests start the runner
// through RunLvscriptIn.
const std::string kRunner = std::string(LV_BINARY_DIR) + "/lvscript";

TEST(Lvscript, RunsTheProgramAndWritesSnapshotsAndTheLog) {
  TempDir dir;
  dir.Write("keys.txt", "{Enter}{snap menu}\r\n{Down}{Esc}");
  ASSERT_EQ(RunLvscriptIn(dir, "--keys keys.txt --out out --ticks 12345 lvsimu"), 0)
      << dir.Read("stderr.txt");
  // Comparing the whole file pins the order of events as well as their text. The script asks for
  // one snapshot, "menu"; the "snap exit" line and out/exit.json come from the runner itself when
  // the program ends.
  EXPECT_EQ(dir.Read("out/events.log"), "tune MFp1p8\nsnap menu\nsnap exit\nexit 0\n");
  std::string menu = dir.Read("out/menu.json");
  // rfind with start position 0 can match at index 0 alone, so the result is 0 for a text that
  // starts this way and npos otherwise.
  EXPECT_EQ(menu.rfind("{\"mode\": 0, \"cursor\": [", 0), 0u) << menu;
  EXPECT_NE(menu.find("A) Generate Data Sets"), std::string::npos);
  EXPECT_TRUE(dir.Exists("out/exit.json"));
  EXPECT_FALSE(dir.Exists("out/menu.pbm")) << "no pixels in the text mode";
}

TEST(Lvscript, KeysFromStandardInputAndTheirEnd) {
  TempDir dir;
  // Standard input ends at once while the program, in a folder without LVMENU.INI, waits for Enter
  // at its start-up message. That is why the log has no tune line, the last snapshot is called
  // "end" instead of "exit", and the status is 3. Without --out the results go to lvscript-out.
  EXPECT_EQ(RunLvscriptIn(dir, "lvsimu < /dev/null"), 3);
  EXPECT_TRUE(dir.Exists("lvscript-out/end.json"));
  EXPECT_EQ(dir.Read("lvscript-out/events.log"), "snap end\n");
}

TEST(Lvscript, ReadsTheInstalledSamplesOnlyWhenAskedTo) {
  TempDir share, dir;
  share.Write("lvcfg.ini", "\r\n2\r\n15,1,0,7\r\n");
  share.Write("LVMENU.INI", "LVSTAT,\"Statistics from the samples\"\r\n");
  dir.Write("keys.txt", "{snap first}{Esc}");
  ASSERT_EQ(RunLvscriptIn(dir, "--keys keys.txt --share '" + share.path() + "' lvsimu"), 0)
      << dir.Read("stderr.txt");
  EXPECT_NE(dir.Read("lvscript-out/first.json").find("1) Statistics from the samples"),
            std::string::npos)
      << "the menu from the samples";
  // Same keys, but now the missing module list stops start-up at a message that wants Enter. {Esc}
  // does not get past it, the keys run out and the status is 3.
  EXPECT_EQ(RunLvscriptIn(dir, "--keys keys.txt lvsimu"), 3);
  EXPECT_NE(dir.Read("lvscript-out/first.json").find("The file LVMENU.INI is missing or bad"),
            std::string::npos)
      << "without --share only the current folder counts";
}

TEST(Lvscript, UsageErrors) {
  TempDir dir;
  // The cases cover a missing or unknown program name, tick values that are out of range (70000 is
  // above 65535) or no number, options without their value, trailing words, a key file that is not
  // there, an empty output folder and two options that exclude each other.
  for (std::string arguments : {"", "lvfoo", "--ticks 70000 lvsimu", "--ticks x lvsimu", "--keys",
                                "--share", "lvsimu -- tail", "--keys missing.txt lvsimu",
                                "--out '' lvsimu", "--share . --installed lvsimu"}) {
    // With /dev/null as input, a command line accepted by mistake would run out of keys at once
    // instead of waiting for the terminal.
    EXPECT_EQ(RunLvscriptIn(dir, arguments + " </dev/null"), 2) << arguments;
    EXPECT_NE(dir.Read("stderr.txt").find("lvscript:"), std::string::npos) << arguments;
  }
  dir.Write("bad.txt", "{Nope}");
  EXPECT_EQ(RunLvscriptIn(dir, "--keys bad.txt lvsimu"), 2);
  // One folder serves the whole test, so this count also covers the runs of the loop above: a
  // folder created by one of them would make it 4.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3)
      << "nothing but the key script and the runner's two outputs: no output folder";
}

TEST(Lvscript, AKeyScriptThatIsNoUtf8IsAUsageErrorNamingTheByte) {
  TempDir dir;
  // {Enter} fills bytes 0 to 6, so the bad sequence starts at byte 7, counted from 0. 0xC3 opens a
  // two-byte character and needs a second byte from 0x80 to 0xBF, which 0x45 is not. The E is
  // written as an escape because a plain E would be taken as a further hex digit of \xC3.
  dir.Write("keys.txt", "{Enter}\xC3\x45{Esc}");
  EXPECT_EQ(RunLvscriptIn(dir, "--keys keys.txt --out out lvsimu"), 2);
  EXPECT_NE(dir.Read("stderr.txt").find("lvscript: key script: invalid UTF-8 at byte 7"),
            std::string::npos)
      << dir.Read("stderr.txt");
  EXPECT_FALSE(dir.Exists("out/events.log")) << "the program never ran";
}

TEST(Lvscript, AKeyScriptThatCannotBeReadIsAUsageError) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("folder"));
  // A folder can be opened for reading on Linux and fails at the first read, so a check of the
  // open alone would miss these cases.
  std::vector<std::string> unreadable = {"folder", "."};
  // A file whose reads fail even for root.
  if (std::filesystem::exists("/proc/self/mem")) unreadable.push_back("/proc/self/mem");
  for (const std::string& keys : unreadable) {
    EXPECT_EQ(RunLvscriptIn(dir, "--keys " + keys + " lvsimu"), 2) << keys;
    EXPECT_NE(dir.Read("stderr.txt").find("lvscript: cannot read the key script"),
              std::string::npos)
        << keys << ": " << dir.Read("stderr.txt");
  }
}

TEST(Lvscript, ASoundFileThatCannotBeWrittenFailsTheRunAfterIt) {
  TempDir dir;
  dir.Write("keys.txt", "{Enter}{Esc}");
  std::filesystem::create_directory(dir.PathOf("folder"));
  // Three ways to fail: the parent folder is missing, a folder has the file's name, and /dev/full,
  // which opens normally but refuses the data with "no space left".
  for (const std::string wav : {"nofolder/sound.wav", "folder", "/dev/full"}) {
    EXPECT_EQ(RunLvscriptIn(dir, "--keys keys.txt --out out --wav " + wav + " lvsimu"), 1) << wav;
    EXPECT_NE(dir.Read("stderr.txt").find("lvscript: cannot write " + wav), std::string::npos)
        << wav << ": " << dir.Read("stderr.txt");
    EXPECT_EQ(dir.Read("out/events.log"), "tune MFp1p8\nsnap exit\nexit 0\n") << "the run happened";
  }
}

TEST(Lvscript, RendersSoundIntoAWavFile) {
  TempDir dir;
  dir.Write("keys.txt", "{Enter}{Esc}");
  ASSERT_EQ(RunLvscriptIn(dir, "--keys keys.txt --wav sound.wav lvsimu"), 0);
  std::string wav = dir.Read("sound.wav");
  // 44 bytes is the plain WAV header: 12 for RIFF, 24 for the format chunk, 8 for the data chunk's
  // head. The assertion also keeps the unsigned subtraction below from wrapping. 2.25 * 22050 is
  // 49612.5, cut to 49612 by the cast, which means one byte per sample.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // 2.25 s of rest at 22050 samples a second.
  EXPECT_EQ(wav.size() - 44, static_cast<std::size_t>(2.25 * 22050));
}

// Runs lvscript in `dir` in a child process whose files may grow to at most `limit` bytes, with
// the file-size signal ignored or not; returns its wait status.
int RunWithFileSizeLimit(const TempDir& dir, rlim_t limit, bool ignore_signal) {
  // The limit and the ignored signal belong to a process and survive exec, so they are set in a
  // child and the test process stays unlimited. The child leaves through _exit, which skips the
  // exit handlers and buffers copied from the test program.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    if (ignore_signal) ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kRunner.c_str(), "lvscript", "--keys", "keys.txt", "lvsimu", nullptr);
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(Lvscript, AFileSizeLimitDuringGenerationKeepsTheEarlierDatabase) {
  const std::string earlier = "the earlier database, which must survive";
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "the signal ignored: the write fails" : "the signal ends the run");
    TempDir dir;
    dir.Write("lvcfg.ini", "\r\n2\r\n7,0,0,7\r\n");
    dir.Write("LVMENU.INI", "LVSTAT,\"Statistics\"\r\n");
    // The name is typed as "old" below, and generation writes it in capitals, so the run aims at
    // exactly this file.
    dir.Write("OLD.dbf", earlier);
    // Item A, three exponential variables, 5000 records (155 KB) named OLD.
    dir.Write("keys.txt", "A3{Enter}eee5000{Enter}old{Enter}{Enter}{Enter}{Esc}");
    // 100000 bytes lies below the 155 KB of the finished database, so the limit strikes in the
    // middle of writing.
    const int status = RunWithFileSizeLimit(dir, 100000, ignored);
    if (ignored) {
      EXPECT_TRUE(WIFEXITED(status)) << status;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    }
    EXPECT_EQ(dir.Read("OLD.dbf"), earlier);
    // The trailing dot in the search text matters: it matches a leftover such as OLD.dbf.x but not
    // OLD.dbf itself, which has to be there.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find("OLD.dbf."), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

}  // namespace
}  // namespace lv::test
