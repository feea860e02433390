// The headless front end: the key script, typed-ahead keys, snapshots, events and time.
#include "platform/frontends/headless/headless.h"

#include <gtest/gtest.h>

#include "platform/hosts/posix/posix_files.h"
#include "platform/machine.h"
#include "tests/support/snapshots.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

// Flattens parsed items into strings that a table can compare: a key by its KeyName, with "now:"
// in front when it is typed ahead, and the two snapshot kinds by prefix and name. Anything that is
// neither kKey nor kSnap is shown as "snaptune:", so a new kind would need its own branch here.
std::vector<std::string> KeyNames(const std::vector<ScriptItem>& items) {
  std::vector<std::string> names;
  for (const ScriptItem& item : items) {
    if (item.kind == ScriptItem::Kind::kKey)
      names.push_back((item.now ? "now:" : "") + KeyName(item.key));
    else
      names.push_back((item.kind == ScriptItem::Kind::kSnap ? "snap:" : "snaptune:") + item.name);
  }
  return names;
}

TEST(KeyScript, ParsesKeysCommandsAndLineEnds) {
  struct Case {
    std::string script;
    std::vector<std::string> items;
  } cases[] = {
      {"ab\r\nc", {"a", "b", "c"}},
      {"{Enter}{Esc}{BS}{Tab}", {"{Enter}", "{Esc}", "{BS}", "{Tab}"}},
      {"{F1}{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Del}{F12}",
       {"{F1}", "{Up}", "{Down}", "{Left}", "{Right}", "{Home}", "{End}", "{PgUp}", "{PgDn}",
        "{Del}", "{F12}"}},
      {"{{x", {"{", "x"}},
      {"{now}{Esc}y", {"now:{Esc}", "y"}},
      {"{snap a-1}x{snaptune B_2}", {"snap:a-1", "x", "snaptune:B_2"}},
      {"é", {"{130}"}},  // code page 437 code of é
  };
  // The first row shows that a line end in the script types nothing: "ab\r\nc" gives three keys,
  // not four or five.
  for (const Case& c : cases) EXPECT_EQ(KeyNames(ParseScript(c.script)), c.items) << c.script;
}

TEST(KeyScript, RejectsWhatItCannotType) {
  // In order: an unknown key name, a space inside a snapshot name, an empty snapshot name, a brace
  // that is never closed, and a character that code page 437 does not have.
  for (std::string bad : {"{Foo}", "{snap bad name}", "{snap }", "{Enter", "€"})
    EXPECT_THROW(ParseScript(bad), std::invalid_argument) << bad;
}

// Bytes that are no UTF-8 are a fault of the script, named by where they stand, never a key.
TEST(KeyScript, InvalidUtf8IsRefusedWithItsByteOffset) {
  struct Case {
    std::string script;
    // Counted in bytes from the start of the script, not in characters or keys: the é before the
    // stray byte takes two, so that fault stands at 2.
    std::size_t offset;
  } cases[] = {
      {"ab\xC3\x45", 2},        // a lead byte followed by no continuation byte
      {"{Enter}\xE2\x82", 7},   // a sequence cut short by the end
      {"x\xC0\xAF", 1},         // an overlong form of '/'
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xC3\xA9\x82", 2},      // a continuation byte without its lead, after an é
      {"{snap a\xC3\x45}", 7},  // inside braces as well
  };
  for (const Case& c : cases) {
    // Written out instead of EXPECT_THROW because the message, which carries the offset, is
    // compared too.
    try {
      ParseScript(c.script);
      ADD_FAILURE() << "accepted: " << testing::PrintToString(c.script);
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "key script: invalid UTF-8 at byte " + std::to_string(c.offset))
          << testing::PrintToString(c.script);
    }
  }
}

TEST(HeadlessDevice, TypedAheadKeysAnswerPolls) {
  // {now} marks just the key right after it, so b and Esc are typed ahead while a and c wait for a
  // WaitKey.
  HeadlessDevice front(ParseScript("a{now}b{now}{Esc}c"));
  FilesOnlyHost host(std::make_shared<PosixFileSystem>());
  Machine machine(front, host);
  EXPECT_EQ(machine.PollKey(), "") << "a is typed only when the program waits";
  EXPECT_EQ(machine.WaitKey(), "a");
  EXPECT_EQ(machine.PollKey(), "b");
  EXPECT_EQ(machine.WaitKey(), keys::kEsc) << "a typed-ahead key is taken by either kind";
  // The next key is c, which is not typed ahead, so the poll comes back empty and leaves it for
  // the wait below.
  EXPECT_EQ(machine.PollKey(), "");
  EXPECT_EQ(machine.WaitKey(), "c");
  // Asking for a key when the script has none left throws ScriptEnded; the status and the final
  // "snap end" event below are checked after that.
  EXPECT_THROW(machine.WaitKey(), ScriptEnded);
  EXPECT_EQ(front.Status(), 3);
  EXPECT_EQ(front.Events().back(), "snap end");
}

TEST(HeadlessDevice, SnapshotsTakeEffectAfterTheKeyBeforeThem) {
  // A plain snap is taken when the program next waits for a key, a snaptune when it next plays a
  // tune. Hence "second" stands before "tuned" in the script but is taken after it.
  HeadlessDevice front(ParseScript("{snap first}x{snap second}{snaptune tuned}y"));
  FilesOnlyHost host(std::make_shared<PosixFileSystem>());
  Machine machine(front, host);
  // Each letter dates a picture: "first" is taken with only A written, "tuned" with A and B, and
  // "second" with all three. The blanks expected after the text show that the later letters were
  // not there yet.
  machine.Write("A");
  EXPECT_EQ(machine.WaitKey(), "x");
  machine.Write("B");
  machine.PlayTune("mfp32");
  machine.Write("C");
  EXPECT_EQ(machine.WaitKey(), "y");
  EXPECT_EQ(test::SnapshotNamed(front.Snapshots(), "first").TextAt(1, 1, 2), "A ");
  EXPECT_EQ(test::SnapshotNamed(front.Snapshots(), "tuned").TextAt(1, 1, 3), "AB ");
  EXPECT_EQ(test::SnapshotNamed(front.Snapshots(), "second").TextAt(1, 1, 3), "ABC");
  // "snap tuned" comes before "tune mfp32", so the picture shows the screen as it was when the
  // tune began.
  EXPECT_EQ(front.Events(),
            (std::vector<std::string>{"snap first", "snap tuned", "tune mfp32", "snap second"}));
  // A whole note lasts 2 s at the default tempo, so the pause p32 takes 2 / 32 = 0.0625 s of
  // virtual time.
  EXPECT_DOUBLE_EQ(front.Elapsed(), 0.0625);
}

TEST(HeadlessDevice, F12TakesAPictureAndTheProgramNeverSeesIt) {
  test::TempDir dir;
  HeadlessDevice front(ParseScript("{F12}z{F12}y"));
  FilesOnlyHost host(std::make_shared<PosixFileSystem>());
  Machine machine(front, host, {.current_dir = dir.path()});
  // The F12 at the head of the script is used up within this wait, which goes on to the next key
  // and returns z.
  EXPECT_EQ(machine.WaitKey(), "z");
  EXPECT_EQ(machine.WaitKey(), "y");
  EXPECT_EQ(front.Snapshots().count("picture-1"), 1u);
  EXPECT_EQ(front.Snapshots().count("picture-2"), 1u) << "pictures are numbered through the run";
  EXPECT_TRUE(dir.Exists("screen-1.json")) << "in the machine's current folder";
  EXPECT_TRUE(dir.Exists("screen-2.json"));
}

TEST(HeadlessDevice, TimerTicksFollowTheVirtualClock) {
  HeadlessDevice front({}, {.out_dir = {}, .start_ticks = 1000, .wav_path = {}, .date = {}});
  FilesOnlyHost host(std::make_shared<PosixFileSystem>());
  Machine machine(front, host);
  EXPECT_EQ(machine.TimerTicks(), 1000);
  // Five whole-note pauses of 2 s each. The timer runs at about 18.2 ticks a second, so 10 s add
  // 182 ticks to the starting 1000.
  machine.PlayTune("MFp1p1p1p1p1");  // 10 s
  EXPECT_EQ(machine.TimerTicks(), 1182);
}

TEST(Snapshot, JsonAndPbmHaveTheRunnersLayout) {
  Screen screen;
  screen.SetMode(2);
  screen.Pixels().Set(0, 0, 1);
  screen.Pixels().Set(9, 1, 1);
  // Row 3, column 4, counted from 1. With cells of 8 by 8 pixels its top left pixel is (24, 16),
  // the one looked at in the end. Two characters then move the cursor to column 6.
  screen.MoveCursor(3, 4);
  screen.Write(std::string("\xDA\x01", 2), false);
  Snapshot snap = TakeSnapshotOf(screen);
  std::string json = snap.Json();
  EXPECT_NE(json.find("{\"mode\": 2, \"cursor\": [3, 6], \"cursor_visible\": false,"),
            std::string::npos)
      << json;
  EXPECT_EQ(snap.TextAt(3, 4, 2), "┌☺");
  // Two characters stand for each cell, so column 4 starts at (4 - 1) * 2 = 6 and four characters
  // cover both written cells.
  EXPECT_EQ(snap.Attributes(3).substr(6, 4), "0101");
  std::string pbm = snap.Pbm();
  ASSERT_EQ(pbm.substr(0, 11), "P4\n640 200\n");
  // The header takes 11 bytes, then each of the 200 rows takes 640 / 8 = 80 bytes.
  ASSERT_EQ(pbm.size(), 11u + 80 * 200);
  EXPECT_EQ(static_cast<unsigned char>(pbm[11]), 0x80);
  // Pixels are packed with the leftmost in the highest bit. Pixel (9, 1) is in the second row,
  // second byte, second bit from the left, which is 0x40.
  EXPECT_EQ(static_cast<unsigned char>(pbm[11 + 80 + 1]), 0x40);
  // The cells the text went into are cleared of pixels.
  EXPECT_EQ(snap.pixels.At(24, 16), 0);
}

}  // namespace
}  // namespace lv
