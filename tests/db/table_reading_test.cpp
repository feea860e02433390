// Tables of the whole dBASE family as the reader takes them: version bytes, terminators, the
// Visual FoxPro backlink, long character widths, code pages, numbers from their own digits,
// memo files, and texts cut to a column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/code_pages.h"
#include "db/dbf_format.h"
#include "db/memo_file.h"
#include "tests/db/memory_file.h"
#include "tests/db/table_bytes.h"

namespace lv::db {
namespace {

using namespace test_tables;

std::optional<HeaderReading> Open(MemoryBlocks& blocks) {
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  if (reading) CompleteLayout(reading->info, reading->fields);
  return reading;
}

// --- versions, terminators, the backlink -----------------------------------------------------

TEST(TableFamily, EveryVersionOfTheLayoutIsRead) {
  for (int version :
       {0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB}) {
    for (char terminator : {'\x0D', '\x0A'}) {
      const int gap = IsVisualFoxPro(static_cast<std::uint8_t>(version)) ? 263 : 0;
      MemoryBlocks blocks(Table(version, {{"NAME", 'C', 5, 0}, {"N", 'N', 3, 0}},
                                {" ALPHA  1", "*BETA   2"}, 9, 0, terminator, gap));
      const std::optional<HeaderReading> reading = Open(blocks);
      ASSERT_TRUE(reading) << "version " << version << ", terminator " << int{terminator};
      EXPECT_EQ(reading->info.FieldCount, 2);
      EXPECT_EQ(reading->info.Version, version);
      const std::optional<RecordText> second = ReadRecordText(blocks.file, reading->info, 2);
      ASSERT_TRUE(second);
      EXPECT_TRUE(second->DeletedFlag);
      EXPECT_EQ(FieldValue(*second, reading->fields[0]), "BETA ") << "version " << version;
    }
  }
}

// dBASE 7 (also version 4) has 48-byte descriptors after a 68-byte header: refused, and said so.
TEST(TableFamily, DbaseSevenIsRefusedWithItsReason) {
  std::string bytes(68, '\0');
  bytes[0] = 4;
  bytes.replace(8, 2, Le16(68 + 48 + 1));
  bytes.replace(10, 2, Le16(6));
  std::string descriptor(48, '\0');
  std::memcpy(descriptor.data(), "NAME", 4);
  descriptor[32] = 'C';
  descriptor[33] = 5;
  bytes += descriptor + "\x0D" + " ALPHA" + "\x1A";
  MemoryBlocks blocks(bytes);
  std::string why;
  EXPECT_FALSE(ReadDatabaseHeader(blocks.file, &why));
  EXPECT_EQ(why, "its fields have dBASE 7's layout, which is not read here");
}

// --- long character widths -------------------------------------------------------------------

TEST(TableFamily, LongCharacterWidthsWhereTheyMakeTheRecordLength) {
  // C(300) stored as width 44, decimals 1; the header's record length 1 + 2 + 300 + 3.
  const std::string wide(300, 'w');
  MemoryBlocks blocks(Table(3, {{"ID", 'N', 2, 0}, {"TEXT", 'C', 44, 1}, {"N", 'N', 3, 0}},
                            {"  1" + wide + "  7", "  2" + wide + "  8"}, 306));
  const std::optional<HeaderReading> reading = Open(blocks);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->fields[1].Width, 300);
  EXPECT_EQ(reading->fields[1].Decimals, 0);
  EXPECT_EQ(reading->info.RecordLength, 306);
  EXPECT_FALSE(WidthsDisagree(reading->info));
  const std::optional<RecordText> second = ReadRecordText(blocks.file, reading->info, 2);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->DeletedFlag);
  EXPECT_EQ(FieldValue(*second, reading->fields[2]), "  8");
}

TEST(TableFamily, WidthsThatStillDisagreeAreKeptAndTold) {
  // The decimals byte of a character field, but the long width does not make 20 either.
  MemoryBlocks blocks(Table(3, {{"TEXT", 'C', 6, 1}}, {" ABCDEF"}, 20));
  const std::optional<HeaderReading> reading = Open(blocks);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->fields[0].Width, 6);
  EXPECT_EQ(reading->info.RecordLength, 7);
  EXPECT_TRUE(WidthsDisagree(reading->info));
  // Widths that agree are not touched, whatever the decimals byte says.
  MemoryBlocks agreeing(Table(3, {{"TEXT", 'C', 6, 1}}, {" ABCDEF"}, 7));
  const std::optional<HeaderReading> kept = Open(agreeing);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->fields[0].Width, 6);
  EXPECT_FALSE(WidthsDisagree(kept->info));
}

// --- code pages ------------------------------------------------------------------------------

TEST(CodePages, LanguageDriversNameTheirCodePages) {
  const std::vector<std::pair<int, int>> drivers = {
      {0x00, 437}, {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x57, 1252}, {0x64, 852},
      {0x65, 866}, {0xC8, 1250}, {0xC9, 1251}, {0x26, 866},  {0x7B, 932},  {0xF0, 437}};
  for (const auto& [driver, page] : drivers) {
    EXPECT_EQ(CodePage::OfLanguageDriver(static_cast<std::uint8_t>(driver)).Number(), page)
        << "driver " << driver;
  }
}

TEST(CodePages, TextShowsAsTheScreensGlyphs) {
  struct Case {
    int driver;
    std::string stored;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {0x57, "Tempelhof-Sch\xF6neberg", "Tempelhof-Sch\x94neberg"},  // cp1252 o-umlaut
      {0x03, "R\xEDo Negro", "R\xA1o Negro"},                        // cp1252 i-acute
      {0x02, "Sch\x94n", "Sch\x94n"},                                // cp850 shares 437's
      {0x02, "\xD0", "\xFE"},                                        // cp850 eth: no glyph
      {0xC9, "\xC0\xAB", "\xFE\xAE"},                  // cp1251: no Cyrillic glyph; the guillemet
      {0xC8, "\x8A", "\xFE"},                          // cp1250 S-caron: none
      {0x03, "\x81", "\xFE"},                          // undefined in cp1252
      {0x7B, "\x93\xFA\x96\x7B", "\xFE\xFE\xFE\x7B"},  // two-byte: one per byte
      {0x00, "\xF6\x01", "\xF6\x01"},                  // as stored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePage::OfLanguageDriver(static_cast<std::uint8_t>(c.driver)).ToScreen(c.stored),
              c.screen)
        << "driver " << c.driver;
  }
}

TEST(CodePages, FieldNamesAndCharacterFieldsAreDecoded) {
  MemoryBlocks blocks(Table(3,
                            {{"STRA\xDF"
                              "E",
                              'C', 6, 0}},
                            {" M\xFCnze "}, 7, 0x57));
  const std::optional<HeaderReading> reading = Open(blocks);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->fields[0].Name,
            "STRA\xE1"
            "E");
  const std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, 1);
  ASSERT_TRUE(record);
  EXPECT_EQ(ListedFieldText(reading->fields[0], FieldValue(*record, reading->fields[0]),
                            reading->info.Page),
            "M\x81nze ");
}

// --- numbers ---------------------------------------------------------------------------------

FieldInfo Numeric(int width, int decimals) {
  return FieldInfo{.Name = "X", .Type = "N", .Width = width, .Decimals = decimals};
}

TEST(ListedNumbers, NoDigitNoNumber) {
  for (const std::string text : {"          ", "**********", "    -     ", "     .    ",
                                 "  +       ", "-.        ", "   *  *   "}) {
    EXPECT_EQ(ListedFieldText(Numeric(10, 2), text), std::string(10, ' ')) << '"' << text << '"';
  }
  EXPECT_EQ(ListedFieldText(Numeric(5, 0), "*****"), "     ");
  EXPECT_EQ(ListedFieldText(Numeric(10, 2), "         0"), "      0.00");  // a zero is a number
  EXPECT_EQ(ListedFieldText(Numeric(10, 2), "abc1      "), "      0.00");  // as before
}

TEST(ListedNumbers, TheStoredDigitsRoundedInDecimal) {
  struct Case {
    FieldInfo field;
    std::string text;
    std::string listed;
  };
  const std::vector<Case> cases = {
      {Numeric(20, 11), "51283072.03090000000", "51283072.03090000000"},
      {Numeric(20, 11), "  51283072.0309     ", "51283072.03090000000"},
      {Numeric(19, 0), "1234567890123456789", "1234567890123456789"},
      {Numeric(20, 3), "-123456789012345.678", "-123456789012345.678"},
      {Numeric(6, 2), "2.675", "  2.68"},  // the binary double lies below: 2.67
      {Numeric(6, 2), "2.665", "  2.66"},  // an exact half goes to the even neighbour
      {Numeric(6, 2), "2.125", "  2.12"},
      {Numeric(6, 2), "2.1251", "  2.13"},
      {Numeric(5, 2), "9.995", "10.00"},
      {Numeric(8, 1), "1.5E3", "  1500.0"},
      {Numeric(8, 3), "125e-5", "   0.001"},
      {Numeric(5, 2), "-0.001", " 0.00"},  // no minus sign for what rounds to zero
      {Numeric(4, 2), "-0.5", "-.50"},     // no room for the 0 before the point
      {Numeric(4, 2), "0.5", "0.50"},
      {Numeric(3, 2), ".5", ".50"},
      {Numeric(6, 0), "  007 ", "     7"},
      {Numeric(10, 2), "12.5D1", "    125.00"},
      {Numeric(6, 0), "999999.5", "%1E+06"},  // rounds beyond the width: the overflow form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedFieldText(c.field, c.text), c.listed)
        << '"' << c.text << "\" in N(" << c.field.Width << "," << c.field.Decimals << ")";
  }
}

// --- cut to the column -----------------------------------------------------------------------

TEST(CutToColumn, MarksOnlyATextThatGoesOn) {
  EXPECT_EQ(CutToColumn("abc", 5), "abc");
  EXPECT_EQ(CutToColumn("abcdef", 4), std::string("abc") + kCutMark);
  EXPECT_EQ(CutToColumn("abcd  ", 4), "abcd");  // only blanks cut off
  EXPECT_EQ(CutToColumn("abc", 0), "");
}

// --- memo files ------------------------------------------------------------------------------

TEST(MemoFiles, EachFormatsTexts) {
  // dBASE III: 512-byte blocks, texts to the first 0x1A 0x1A.
  const std::string dbt3 = Padded(Le32(3), 512) + Padded("first memo\x1A\x1A", 512) +
                           Padded("second\r\nline\x1A\x1A", 512);
  // dBASE IV: the block size in bytes 20-21 (here 64), FF FF 08 00 and a length with its 8 bytes.
  std::string dbt4_header = Padded(Le32(3), 20) + Le16(64);
  const std::string dbt4 = Padded(dbt4_header, 64) +
                           Padded(std::string("\xFF\xFF\x08\x00", 4) + Le32(8 + 5) + "hello", 64) +
                           Padded(std::string("\xFF\xFF\x08\x00", 4) + Le32(3), 64);
  // FoxPro: the block size in bytes 6-7 (big-endian, here 64), type 1 and the length.
  const std::string fpt =
      Padded(Be32(4) + std::string("\0\0\0\x40", 4), 512) + Padded(Be32(1) + Be32(4) + "text", 64) +
      Padded(Be32(0) + Be32(3) + "PIC", 64) + Padded(Be32(1) + Be32(1000) + "cut", 64);
  struct Case {
    const std::string* bytes;
    MemoFormat format;
    std::uint32_t block;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {&dbt3, MemoFormat::kDbase3, 1, "first memo"},
      {&dbt3, MemoFormat::kDbase3, 2, "second\r\nline"},
      {&dbt3, MemoFormat::kDbase3, 0, std::nullopt},  // the header
      {&dbt3, MemoFormat::kDbase3, 9, std::nullopt},  // beyond the end
      {&dbt4, MemoFormat::kDbase4, 1, "hello"},
      {&dbt4, MemoFormat::kDbase4, 2, std::nullopt},  // a length below its own 8 bytes
      {&dbt3, MemoFormat::kDbase4, 1, std::nullopt},  // no memo's beginning there
      {&fpt, MemoFormat::kFoxPro, 8, "text"},
      {&fpt, MemoFormat::kFoxPro, 9, std::nullopt},   // a picture
      {&fpt, MemoFormat::kFoxPro, 10, std::nullopt},  // a length past the end
  };
  for (const Case& c : cases) {
    MemoryBlocks blocks(*c.bytes);
    MemoFile memo(blocks.file, c.format);
    EXPECT_EQ(memo.Text(c.block, 100), c.text) << "block " << c.block;
  }
  MemoryBlocks blocks(dbt3);
  MemoFile memo(blocks.file, MemoFormat::kDbase3);
  EXPECT_EQ(memo.Text(1, 5), "first");
  MemoryBlocks empty("");
  EXPECT_EQ(MemoFile(empty.file, MemoFormat::kFoxPro).Text(1, 10), std::nullopt);
}

TEST(MemoFiles, BlockNumbersNamesAndListedTexts) {
  EXPECT_EQ(MemoBlockNumber("         1", false), 1u);
  EXPECT_EQ(MemoBlockNumber("          ", false), 0u);
  EXPECT_EQ(MemoBlockNumber("0000000012", false), 12u);
  EXPECT_EQ(MemoBlockNumber("   12a    ", false), std::nullopt);
  EXPECT_EQ(MemoBlockNumber(std::string("\x08\x01\x00\x00", 4), true), 264u);
  EXPECT_EQ(MemoFileName("DATA\\SET1.dbf", ".fpt"), "DATA\\SET1.fpt");
  EXPECT_EQ(MemoFileName("..\\set1", ".dbt"), "..\\set1.dbt");
  EXPECT_EQ(MemoFileName("a.b/set1", ".dbt"), "a.b/set1.dbt");
  EXPECT_EQ(MemoCandidatesFor(0xF5).first.format, MemoFormat::kFoxPro);
  EXPECT_EQ(MemoCandidatesFor(0x8B).first.format, MemoFormat::kDbase4);
  EXPECT_EQ(MemoCandidatesFor(0x83).first.format, MemoFormat::kDbase3);
  const CodePage page = CodePage::OfLanguageDriver(0x57);
  EXPECT_EQ(ListedMemoText("a\r\nb\tc", page, 8), "a b c   ");
  EXPECT_EQ(ListedMemoText("K\xF6ln is a city", page, 6), std::string("K\x94ln ") + kCutMark);
}

}  // namespace
}  // namespace lv::db
