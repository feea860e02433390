// Item E in the running program on tables as other programs write them: record numbers in full,
// a field wider than the row cut to it, the table's code page, memo texts from the file beside
// the table, a note on widths the header disagrees with, a table that cannot be read saying
// why, Visual FoxPro's binary fields. And item A going on after its notice's error, and parameters
// too large for a field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/db/table_bytes.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using namespace db::test_tables;
using db::test_tables::Padded;  // the table bytes' padding, not a screen row's

// The padding counts characters because ß takes two UTF-8 bytes but one screen column: "RECNO
// STRAßE" is 14 bytes and 13 characters, so 67 blanks follow. Above 80 the unsigned subtraction
// would wrap round.
std::string Padded80(const std::string& utf8, std::size_t characters) {
  return utf8 + std::string(80 - characters, ' ');
}
// Bytes equal characters only in ASCII; texts with ß, ö or » need the overload above.
std::string Padded80(const std::string& ascii) { return Padded80(ascii, ascii.size()); }

struct ProgramFolder {
  explicit ProgramFolder(const std::string& data_path = "") {
    dir.Write("lvcfg.ini", data_path + "\r\n2\r\n7,0,0,7\r\n");
    dir.Write("LVMENU.INI", "");
  }
  TempDir dir;
};

// A table of one N(6,0) field holding each record's number.
std::string Numbered(int records) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(records));
  for (int r = 1; r <= records; ++r) {
    std::string number = std::to_string(r);
    // The first blank is the deletion flag, then comes the number right-aligned in six: 42 gets
    // four blanks before it. Beyond 999999 records the padding's length would wrap round.
    rows.push_back(" " + std::string(6 - number.size(), ' ') + number);
  }
  // 7 is the flag byte plus the width of 6; a length that disagreed would bring up a note before
  // the listing.
  return Table(3, {{"NUM", 'N', 6, 0}}, rows, 7);
}

std::string Enters(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "{Enter}";
  return keys;
}

// A page lists 20 records from row 3 and each Enter turns it, so row 16 of page 506 holds 10101 +
// 13 = 10114. In the second table 5000 Enters lead to record 100001, leaving three records on rows
// 3 to 5.
TEST(ListingInTheProgram, RecordNumbersShowInFull) {
  ProgramFolder folder;
  folder.dir.Write("TENK.dbf", Numbered(10120));
  folder.dir.Write("BIG.dbf", Numbered(100003));
  // Page 506 holds records 10101 to 10120.
  const RunResult run = RunLvsimu(folder.dir.path(), "{Enter}eTENK{Enter}" + Enters(505) +
                                                         "{snap tenk}q{Enter}eBIG{Enter}{snap "
                                                         "first}" +
                                                         Enters(5000) + "{snap last}{Esc}");
  const Snapshot& tenk = run.Snap("tenk");
  EXPECT_EQ(tenk.Text(3), Padded80("10101   10101"));
  EXPECT_EQ(tenk.Text(16), Padded80("10114   10114"));
  const Snapshot& first = run.Snap("first");
  // The record number column is six wide from the first page on, since the highest number, 100003,
  // needs six digits.
  EXPECT_EQ(first.Text(1), Padded80("RECNO   NUM"));
  EXPECT_EQ(first.Text(2), Padded80("------  ------"));
  EXPECT_EQ(first.Text(3), Padded80(" 1           1"));
  const Snapshot& last = run.Snap("last");
  EXPECT_EQ(last.Text(3), Padded80("100001  100001"));
  EXPECT_EQ(last.Text(5), Padded80("100003  100003"));
}

TEST(ListingInTheProgram, AFieldWiderThanTheRowIsCutToIt) {
  ProgramFolder folder;
  const std::string text = "Bibliography entry " + std::string(60, 'x') + " and more";
  std::string stored = text;
  // Blanks fill the stored field to 254 while the 88 characters of text stay unpadded for the
  // comparison. A record is then 1 + 3 + 254 = 258 bytes.
  stored.resize(254, ' ');
  folder.dir.Write("WIDE.dbf",
                   Table(3, {{"ID", 'N', 3, 0}, {"TITLE", 'C', 254, 0}}, {"   1" + stored}, 258));
  const RunResult run =
      RunLvsimu(folder.dir.path(), "{Enter}eWIDE{Enter}{snap ask}2{Enter}{snap list}{Esc}");
  EXPECT_EQ(run.Snap("ask").Text(2),
            Padded80("Record too long for screen, there are  2  records,"));
  const Snapshot& list = run.Snap("list");
  EXPECT_EQ(list.Text(1), Padded80("RECNO  TITLE"));
  // The record number and its gap take 7 columns and leave 73: here all dashes, below 72
  // characters and the mark. Both rows are full, so neither is padded.
  EXPECT_EQ(list.Text(2), "-----  " + std::string(73, '-'));
  EXPECT_EQ(list.Text(3), " 1     " + text.substr(0, 72) + "»");
}

TEST(ListingInTheProgram, TheTablesCodePage) {
  ProgramFolder folder;
  // F6 is ö in code page 1252, which language driver 0x57 selects; in code page 437 it would be ÷.
  std::string text = "Tempelhof-Sch\xF6neberg";
  text.resize(24, ' ');
  // The field name is split into two literals because E is a hex digit and would otherwise join
  // the escape before it.
  folder.dir.Write("BERLIN.dbf", Table(3,
                                       {{"STRA\xDF"
                                         "E",
                                         'C', 24, 0}},
                                       {" " + text}, 25, 0x57));
  const RunResult run = RunLvsimu(folder.dir.path(), "{Enter}eBERLIN{Enter}{snap list}{Esc}");
  const Snapshot& list = run.Snap("list");
  EXPECT_EQ(list.Text(1), Padded80("RECNO  STRAßE", 13));
  EXPECT_EQ(list.Text(3), Padded80(" 1     Tempelhof-Schöneberg", 27));
}

TEST(ListingInTheProgram, MemoTextsFromTheFileBeside) {
  ProgramFolder folder;
  // NOTE holds a block number right-aligned in ten characters, or blanks for no memo.
  const std::string table = Table(0x83, {{"NAME", 'C', 5, 0}, {"NOTE", 'M', 10, 0}},
                                  {" ALPHA         1", " BETA          2", " GAMMA          "}, 16);
  // Block n starts at byte n * 512, so block 0 is the header and blocks 1 and 2 are the texts,
  // each ended by two 1A bytes.
  const std::string memo = Padded(Le32(3), 512) + Padded("short\x1A\x1A", 512) +
                           Padded("a longer text\r\nthat goes on\x1A\x1A", 512);
  folder.dir.Write("NOTES.dbf", table);
  folder.dir.Write("notes.DBT", memo);  // found in any case
  folder.dir.Write("LOST.dbf", table);  // no memo file beside it
  const RunResult run = RunLvsimu(
      folder.dir.path(), "{Enter}eNOTES{Enter}{snap memo}{Enter}eLOST{Enter}{snap lost}{Esc}");
  const Snapshot& memo_list = run.Snap("memo");
  EXPECT_EQ(memo_list.Text(3), Padded80(" 1     ALPHA short"));
  // The memo column keeps the field's width of 10: nine characters and the mark.
  EXPECT_EQ(memo_list.Text(4), Padded80(" 2     BETA  a longer »", 23));
  EXPECT_EQ(memo_list.Text(5), Padded80(" 3     GAMMA"));
  const Snapshot& lost = run.Snap("lost");
  // Without a memo file the stored block number itself is listed, and the table still opens.
  EXPECT_EQ(lost.Text(3), Padded80(" 1     ALPHA          1"));
  EXPECT_EQ(lost.Text(5), Padded80(" 3     GAMMA"));
}

TEST(ListingInTheProgram, VisualFoxProBinaryFieldsInColumnsOfTheirValues) {
  ProgramFolder folder;
  // The first half is a Julian day number, the second the milliseconds since midnight: 18367
  // seconds * 1000 for 05:06:07.
  const std::string when = Le32(2461104) + Le32(((5 * 60 + 6) * 60 + 7) * 1000);  // 2026-03-04
  // Currency is a 64-bit count of ten-thousandths, so 125000 stands for 12.5.
  const std::string price = Le32(125000) + Le32(0);                               // 12.5
  folder.dir.Write(
      "FOX.dbf",
      Table(0x30, {{"COUNT", 'I', 4, 0}, {"PRICE", 'Y', 8, 4}, {"WHEN", 'T', 8, 0}},
            {" " + Le32(static_cast<std::uint32_t>(-7)) + price + when}, 21, 0x03, '\x0D', 263));
  const RunResult run = RunLvsimu(folder.dir.path(), "{Enter}eFOX{Enter}{snap list}{Esc}");
  const Snapshot& list = run.Snap("list");
  EXPECT_EQ(list.Text(1), Padded80("RECNO  COUNT       PRICE                 WHEN"));
  // The columns fit the longest value of each type, not the stored bytes: -2147483648 has 11
  // characters, -922337203685477.5808 has 21, and a date with its time 17.
  EXPECT_EQ(list.Text(2), Padded80("-----  " + std::string(11, '-') + " " + std::string(21, '-') +
                                   " " + std::string(17, '-')));
  EXPECT_EQ(list.Text(3), Padded80(" 1              -7               12.5000 03/04/26 05:06:07"));
}

// The records lie 6 bytes apart under a header that says 8. Stepping by 8 would start record 2 at
// the E of BETA, so the whole name in row 4 proves that the fields' widths are used.
TEST(ListingInTheProgram, WidthsTheHeaderDisagreesWithAreTold) {
  ProgramFolder folder;
  folder.dir.Write("ODD.dbf", Table(3, {{"NAME", 'C', 5, 0}}, {" ALPHA", " BETA "}, 8));
  const RunResult run =
      RunLvsimu(folder.dir.path(), "{Enter}eODD{Enter}{snap note}{Enter}{snap list}{Esc}");
  const Snapshot& note = run.Snap("note");
  EXPECT_EQ(note.Text(1),
            Padded80("Fields give 6-byte records where the header says 8; listed as 6."));
  EXPECT_EQ(note.Text(2), Padded80("Press Enter"));
  EXPECT_EQ(run.Snap("list").Text(4), Padded80(" 2     BETA"));
}

TEST(ListingInTheProgram, ATableThatCannotBeReadSaysWhy) {
  ProgramFolder folder;
  // 20 bytes end inside the 32-byte file header, before any field descriptor.
  folder.dir.Write("CUT.dbf", Table(3, {{"NAME", 'C', 5, 0}}, {" ALPHA"}, 6).substr(0, 20));
  const RunResult run = RunLvsimu(folder.dir.path(), "{Enter}eCUT{Enter}{snaptune why}{Esc}");
  const Snapshot& why = run.Snap("why");
  bool found = false;
  for (int row = 1; row <= 25; ++row) {
    found = found || why.Text(row) == Padded80("Table cannot be read: its header is cut short.");
  }
  EXPECT_TRUE(found);
}

// The notice of a data path too long for the screen is an error the report shows; the data set
// is written all the same and the closing window says so.
TEST(GenerationInTheProgram, GoesOnAfterTheNoticesError) {
  const std::string path = "a-data-folder-whose-name-is-long/and-longer-still-data/";
  ASSERT_EQ(path.size(), 55u);
  ProgramFolder folder(path);
  // With the folder in place, only the notice can fail. In a missing folder creating the data set
  // would fail too, and with the same reference number.
  fs::create_directories(folder.dir.PathOf(path));
  const RunResult run =
      RunLvsimu(folder.dir.path(),
                "{Enter}a1{Enter}e3{Enter}ab{Enter}{snap report}{Enter}{snap done}{Enter}{Esc}");
  const Snapshot& report = run.Snap("report");
  bool reported = false;
  for (int row = 1; row <= 25; ++row) {
    reported = reported || report.Text(row).find("Reference: 4500") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  bool closing = false;
  for (int row = 1; row <= 25; ++row) {
    closing = closing ||
              run.Snap("done").Text(row).find("Database contains 3 records.") != std::string::npos;
  }
  EXPECT_TRUE(closing);
  // Three records of 11 bytes after the header, and the count patched in.
  const std::string written = ReadFile(folder.dir.PathOf(path + "AB.dbf"));
  // One field gives 32 + 32 + 1 header bytes, and with the records at least 98; an end-of-file
  // byte may follow. This check also guards the index below.
  ASSERT_GE(written.size(), 32u + 32 + 1 + 3 * 11);
  EXPECT_EQ(written[4], 3);
}

// 3e38 has 39 digits before the point. The second snapshot shows that the refusal leads back to
// the question instead of on to the generation.
TEST(GenerationInTheProgram, ParametersTooLargeForTheFieldsAreToldSo) {
  ProgramFolder folder;
  const RunResult run =
      RunLvsimu(folder.dir.path(),
                "{Enter}a1{Enter}u-3e38,3e38{Enter}{snap refused}{Enter}{snap again}{Esc}{Esc}");
  bool told = false;
  for (int row = 1; row <= 25; ++row) {
    told = told || run.Snap("refused").Text(row).find(
                       "Try again, the values are too large for the fields.") != std::string::npos;
  }
  EXPECT_TRUE(told);
  bool asked = false;
  for (int row = 1; row <= 25; ++row) {
    asked =
        asked || run.Snap("again").Text(row).find("Enter Minimum, Maximum") != std::string::npos;
  }
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace lv::test
