// The dBASE III format: header and descriptor layout, record placement across 32-byte blocks,
// the refusals of the reader, files written by other programs, and stored field texts.
#include "db/dbf_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "tests/db/memory_file.h"
#include "tests/support/driver.h"

namespace lv::db {
namespace {

std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return date;
}

FieldInfo Numeric(const std::string& name, int width, int decimals) {
  return FieldInfo{.Name = name, .Type = "N", .Width = width, .Decimals = decimals};
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// A header in the layout of another writer: version, count (32 bits), H, Lh.
std::string HeaderBytes(int version, std::uint32_t count, int header_length, int record_length) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  h[8] = static_cast<char>(header_length & 0xFF);
  h[9] = static_cast<char>(header_length >> 8);
  h[10] = static_cast<char>(record_length & 0xFF);
  h[11] = static_cast<char>(record_length >> 8);
  return h;
}

std::string DescriptorBytes(const std::string& name, char type, int width, int decimals) {
  std::string d(32, '\0');
  std::memcpy(d.data(), name.data(), std::min<std::size_t>(name.size(), 11));
  d[11] = type;
  d[16] = static_cast<char>(width);
  d[17] = static_cast<char>(decimals);
  return d;
}

// --- writing -------------------------------------------------------------------------------

TEST(DbfWrite, TwoFieldExampleFileByteForByte) {
  MemoryBlocks blocks;
  const FieldTable fields = {Numeric("FIELD1", 10, 2), Numeric("FIELD2", 10, 2)};
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, Date(1991, 3, 15));
  EXPECT_EQ(info.HeaderLength, 97);
  EXPECT_EQ(info.RecordLength, 21);
  const std::vector<std::string> records = {std::string(" ") + " 12.47    " + " 1.83     ",
                                            std::string(" ") + " 9.5      " + " .07      ",
                                            std::string(" ") + "-3.21     " + " 2.5      "};
  for (std::size_t r = 0; r < records.size(); ++r) {
    WriteRecordText(blocks.file, info, static_cast<std::int64_t>(r + 1), records[r]);
  }
  PatchRecordCount(blocks.file, 3);

  std::string expected = HeaderBytes(3, 3, 97, 21);
  expected[1] = 0x5B;
  expected[2] = 0x03;
  expected[3] = 0x0F;
  std::string d1 = DescriptorBytes("FIELD1", 'N', 10, 2);
  d1[12] = 0x0A;
  std::string d2 = DescriptorBytes("FIELD2", 'N', 10, 2);
  d2[12] = 0x14;
  expected += d1 + d2;
  expected += '\x0D';
  for (const std::string& record : records) expected += record;
  ASSERT_EQ(expected.size(), 160u);
  EXPECT_EQ(Hex(blocks.Bytes()), Hex(expected));
}

TEST(DbfWrite, HeaderCarriesNoRecordsUntilThePatch) {
  MemoryBlocks blocks;
  const FieldTable fields = {Numeric("FIELD1", 10, 2)};
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, Date(2026, 12, 24));
  WriteRecordText(blocks.file, info, 1, std::string(11, ' '));
  EXPECT_EQ(blocks.Bytes().substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(blocks.Bytes()[1]), 126);  // 2026: years since 1900
  PatchRecordCount(blocks.file, 5000);
  EXPECT_EQ(blocks.Bytes().substr(4, 4), std::string("\x88\x13\0\0", 4));
}

TEST(DbfWrite, TheYearByteCountsFrom1900) {
  const struct {
    int year;
    int byte;
  } cases[] = {{1991, 91},  {1999, 99},  {2000, 100}, {2026, 126},
               {2155, 255}, {2200, 255}, {1899, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderBlock({}, 0, Date(c.year, 6, 30))[header::kYear], c.byte) << c.year;
  }
}

TEST(DbfRead, TheUpdateDateReadsBothYearForms) {
  const struct {
    int byte;
    int year;
  } cases[] = {{126, 2026}, {100, 2000}, {80, 1980}, {91, 1991}, {99, 1999},
               {26, 2026},  {0, 2000},   {79, 2079}, {255, 2155}};
  for (const auto& c : cases) {
    std::string bytes = HeaderBytes(3, 0, 33, 1) + "\x0D";
    bytes[1] = static_cast<char>(c.byte);
    bytes[2] = 12;
    bytes[3] = 24;
    MemoryBlocks blocks(bytes);
    const std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
    ASSERT_TRUE(reading) << c.byte;
    EXPECT_EQ(reading->info.LastUpdate.Year, c.year) << c.byte;
    EXPECT_EQ(reading->info.LastUpdate.Month, 12);
    EXPECT_EQ(reading->info.LastUpdate.Day, 24);
  }
  // What this writer writes, it reads back as written.
  MemoryBlocks blocks;
  WriteDatabaseHeader(blocks.file, {}, 0, Date(2026, 12, 24));
  EXPECT_EQ(ReadDatabaseHeader(blocks.file)->info.LastUpdate.Year, 2026);
}

TEST(DbfWrite, NoFieldsGivesTerminatorAtOffset32) {
  MemoryBlocks blocks;
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, {}, 0, Date(2026, 12, 24));
  EXPECT_EQ(info.HeaderLength, 33);
  EXPECT_EQ(info.RecordLength, 1);
  EXPECT_EQ(blocks.Bytes().size(), 64u);
  EXPECT_EQ(blocks.Bytes()[32], '\x0D');
}

TEST(DbfWrite, TenFieldsGiveHeaderLength353AndRecordLength101) {
  MemoryBlocks blocks;
  FieldTable fields;
  for (int v = 1; v <= 10; ++v) fields.push_back(Numeric("FIELD" + std::to_string(v), 10, 2));
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, Date(2026, 12, 24));
  EXPECT_EQ(info.HeaderLength, 353);
  EXPECT_EQ(info.RecordLength, 101);
  EXPECT_EQ(blocks.Bytes()[32 * 10 + 32], '\x0D');
  EXPECT_EQ(blocks.Bytes().substr(32 * 10, 7), std::string("FIELD10"));
  EXPECT_EQ(static_cast<unsigned char>(blocks.Bytes()[32 * 10 + 12]), 100);  // running end
}

TEST(DbfWrite, RecordStraddlingABlockBoundaryLeavesEverythingElse) {
  MemoryBlocks blocks;
  // H = 65 and L = 31: record 3 begins at offset 127, the last byte of block 4.
  FieldTable fields = {FieldInfo{.Name = "TEXT", .Type = "C", .Width = 30}};
  DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, Date(2026, 12, 24));
  const std::string r1 = " " + std::string(30, 'a');
  const std::string r2 = " " + std::string(30, 'b');
  const std::string r3 = "*" + std::string(29, 'c') + "Z";
  const std::string r4 = " " + std::string(30, 'd');
  WriteRecordText(blocks.file, info, 1, r1);
  WriteRecordText(blocks.file, info, 2, r2);
  WriteRecordText(blocks.file, info, 4, r4);
  WriteRecordText(blocks.file, info, 3, r3);  // written last, between its neighbours
  const std::string& bytes = blocks.Bytes();
  EXPECT_EQ(bytes.size() % 32, 0u);
  EXPECT_EQ(bytes.substr(127, 31), r3);
  EXPECT_EQ(bytes.substr(96, 31), r2);
  EXPECT_EQ(bytes.substr(158, 31), r4);

  CompleteLayout(info, fields);
  const std::optional<RecordText> read = ReadRecordText(blocks.file, info, 3);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->DeletedFlag);
  EXPECT_EQ(read->Text, r3.substr(1));
}

TEST(DbfWrite, RestOfTheLastBlockIsZeroBytes) {
  MemoryBlocks blocks;
  const FieldTable fields = {Numeric("FIELD1", 10, 2)};
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, Date(2026, 12, 24));
  WriteRecordText(blocks.file, info, 1, std::string(11, ' '));
  const std::string& bytes = blocks.Bytes();
  ASSERT_EQ(bytes.size(), 96u);  // 65 + 11 = 76 bytes in three blocks
  EXPECT_EQ(bytes.substr(76), std::string(20, '\0'));
}

// --- reading -------------------------------------------------------------------------------

// A small file as another writer makes it: not padded to 32 bytes, a 0x1A after the records.
std::string ForeignFile(int version, const std::string& type, int records) {
  std::string bytes = HeaderBytes(version, static_cast<std::uint32_t>(records), 97, 17);
  bytes += DescriptorBytes("KAPPALAMDA", 'C', 6, 0);  // 10 characters: no 0 byte in the name
  bytes += DescriptorBytes("MEMO", type[0], 10, 0);
  bytes += '\x0D';
  for (int r = 1; r <= records; ++r) {
    bytes += (r == 2 ? "*" : " ") + std::string("ROW") + std::to_string(r) + "  " + "0000000" +
             std::to_string(r) + "  ";
  }
  bytes += '\x1A';
  return bytes;
}

TEST(DbfRead, FileOfAnotherWriterWithTenCharacterNameAndMemoField) {
  for (int version : {3, 131}) {
    MemoryBlocks blocks(ForeignFile(version, "M", 3));
    std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
    ASSERT_TRUE(reading) << "version " << version;
    CompleteLayout(reading->info, reading->fields);
    EXPECT_EQ(reading->info.RecordCount, 3u);
    ASSERT_EQ(reading->info.FieldCount, 2);
    EXPECT_EQ(reading->fields[0].Name, "KAPPALAMDA");
    EXPECT_EQ(reading->fields[1].Type, "M");
    EXPECT_EQ(reading->fields[1].Start, 7);
    EXPECT_EQ(reading->info.RecordLength, 17);
    for (std::uint64_t r = 1; r <= 3; ++r) {
      const std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, r);
      ASSERT_TRUE(record) << "record " << r;
      EXPECT_EQ(record->DeletedFlag, r == 2);
      EXPECT_EQ(FieldValue(*record, reading->fields[0]), "ROW" + std::to_string(r) + "  ");
      EXPECT_EQ(FieldValue(*record, reading->fields[1]), "0000000" + std::to_string(r) + "  ");
    }
    EXPECT_FALSE(ReadRecordText(blocks.file, reading->info, 4));
  }
}

TEST(DbfRead, CountBeyondTheEndOfTheFileReadsOnlyTheRecordsThere) {
  std::string bytes = ForeignFile(3, "C", 3);
  bytes[4] = 9;  // claims 9 records
  MemoryBlocks blocks(bytes);
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  ASSERT_TRUE(reading);
  CompleteLayout(reading->info, reading->fields);
  EXPECT_TRUE(ReadRecordText(blocks.file, reading->info, 3));
  EXPECT_FALSE(ReadRecordText(blocks.file, reading->info, 4));
}

TEST(DbfRead, RecordsFollowTheFieldWidthsWhateverTheHeaderRecordLength) {
  std::string bytes = ForeignFile(3, "C", 3);
  bytes[10] = 20;  // the header claims 20-byte records; the fields make 17
  MemoryBlocks blocks(bytes);
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->info.HeaderRecordLength, 20);
  CompleteLayout(reading->info, reading->fields);
  EXPECT_EQ(reading->info.RecordLength, 17);
  EXPECT_EQ(reading->info.FirstRecordOffset, 97u);
  const std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, 3);
  ASSERT_TRUE(record);
  EXPECT_EQ(FieldValue(*record, reading->fields[0]), "ROW3  ");
}

TEST(DbfRead, RecordCountIsUnsigned32Bits) {
  std::string bytes = ForeignFile(3, "C", 0);
  for (std::uint32_t count : {32768u, 40000u, 65536u, 70000u, 4294967295u}) {
    bytes.replace(0, 32, HeaderBytes(3, count, 97, 17));
    MemoryBlocks blocks(bytes);
    std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->info.RecordCount, count);
  }
}

struct RefusalCase {
  std::string name;
  std::string bytes;
  std::string why;  // empty: not a table at all
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  const std::string good = ForeignFile(3, "C", 1);
  const std::string cut = "its header is cut short";
  const std::string no_end = "its list of fields has no end";
  cases.push_back({"empty", "", ""});
  cases.push_back({"31 bytes", good.substr(0, 31), cut});
  cases.push_back({"header only", good.substr(0, 32), no_end});
  for (int version : {0, 2, 0x83 + 1, 0x1A, 0xFF}) {
    std::string wrong = good;
    wrong[0] = static_cast<char>(version);
    cases.push_back({"version " + std::to_string(version), wrong, ""});
  }
  cases.push_back({"plain text", "FIELD1,FIELD2\r\n1,2\r\n3,4\r\n5,6\r\n7,8\r\n", ""});
  cases.push_back({"no terminator before the end", good.substr(0, 96), no_end});
  std::string no_terminator = good;
  no_terminator[96] = 'X';
  cases.push_back({"terminator block begins with another byte", no_terminator, no_end});
  std::string short_header = good;
  short_header[8] = 96;  // H = 96: record 1 would begin on the terminator
  cases.push_back({"header length before the terminator", short_header,
                   "its header length leaves no room for its fields"});
  std::string far_header = good;
  far_header[8] = 0;
  far_header[9] = 1;  // H = 256, the file has 115 bytes
  cases.push_back({"record 1 beyond the end", far_header,
                   "its header length reaches past the end of the file"});
  return cases;
}

class DbfRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(DbfRefusal, IsNotADatabaseOrSaysWhyNot) {
  MemoryBlocks blocks(GetParam().bytes);
  std::string why = "not set";
  EXPECT_FALSE(ReadDatabaseHeader(blocks.file, &why));
  EXPECT_EQ(why, GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Files, DbfRefusal, testing::ValuesIn(RefusalCases()));

TEST(DbfRead, TablesOfAnyFieldCountTheHeaderLengthAllows) {
  for (int n : {0, 1, 128, 129, 255, 282}) {
    std::string bytes = HeaderBytes(3, 0, 32 * n + 33, 1);
    for (int i = 0; i < n; ++i) bytes += DescriptorBytes("F", 'C', 0, 0);
    bytes += "\x0D";
    MemoryBlocks blocks(bytes);
    std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
    ASSERT_TRUE(reading) << n << " fields";
    EXPECT_EQ(reading->info.FieldCount, n);
  }
}

// --- files of other programs -----------------------------------------------------------------

// Written by other programs (tests/fixtures/dbf/README.md tells which and how).
const std::string kSamples = LV_SOURCE_DIR "/tests/fixtures/dbf";

std::optional<HeaderReading> OpenSample(MemoryBlocks& blocks) {
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  if (reading) CompleteLayout(reading->info, reading->fields);
  return reading;
}

struct SampleCase {
  std::string file;
  int fields;
  int record_length;
  int deleted;  // record number, 0 for none
  std::string last_type;
  // Record 4 and 6 as listed: field texts in order.
  std::vector<std::string> record4;
  std::vector<std::string> record6;
};

std::ostream& operator<<(std::ostream& out, const SampleCase& c) { return out << c.file; }

class OtherWriters : public testing::TestWithParam<SampleCase> {};

TEST_P(OtherWriters, ListsEveryRecordAsStored) {
  const SampleCase& c = GetParam();
  const std::string path = kSamples + "/" + c.file;
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  MemoryBlocks blocks(test::ReadFile(path));
  std::optional<HeaderReading> reading = OpenSample(blocks);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->info.RecordCount, 6u);
  ASSERT_EQ(reading->info.FieldCount, c.fields);
  EXPECT_EQ(reading->info.RecordLength, c.record_length);
  EXPECT_EQ(reading->fields.back().Type, c.last_type);
  EXPECT_EQ(reading->fields[0].Name, "NAME");
  EXPECT_EQ(reading->fields[1].Name, "AMOUNT");
  for (std::uint64_t r = 1; r <= 6; ++r) {
    const std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, r);
    ASSERT_TRUE(record) << "record " << r;
    EXPECT_EQ(record->DeletedFlag, static_cast<int>(r) == c.deleted) << "record " << r;
    const std::vector<std::string>* expected = r == 4 ? &c.record4 : r == 6 ? &c.record6 : nullptr;
    if (!expected) continue;
    for (int f = 0; f < c.fields; ++f) {
      const FieldInfo& field = reading->fields[f];
      EXPECT_EQ(ListedFieldText(field, FieldValue(*record, field)), (*expected)[f])
          << "record " << r << ", field " << field.Name;
    }
  }
  EXPECT_FALSE(ReadRecordText(blocks.file, reading->info, 7));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, OtherWriters,
    testing::Values(SampleCase{"shapelib.dbf",
                               3,
                               26,
                               0,
                               "N",
                               {"DELTA     ", "          ", "     "},
                               {"KAPPALAMDA", "  99999.99", "12345"}},
                    SampleCase{"pydbf.dbf",
                               5,
                               35,
                               5,
                               "L",
                               {"DELTA     ", "          ", "     ", "  /  /  ", "?"},
                               {"KAPPALAMDA", "  99999.99", "12345", "06/30/24", "T"}},
                    SampleCase{"gdal.dbf",
                               5,
                               35,
                               5,
                               "N",
                               {"DELTA     ", "          ", "     ", "00/00/00", " "},
                               {"KAPPALAMDA", "  99999.99", "12345", "06/30/24", "1"}},
                    SampleCase{"libreoffice.dbf",
                               5,
                               36,
                               0,
                               "L",
                               {"DELTA     ", "      0.00", "     0", "  /  /  ", "F"},
                               {"KAPPALAMDA", "  99999.99", " 12345", "06/30/24", "T"}}),
    [](const testing::TestParamInfo<SampleCase>& param_info) {
      return param_info.param.file.substr(0, param_info.param.file.find('.'));
    });

TEST(OtherWriters, FortyThousandRecordsAllRead) {
  const std::string path = kSamples + "/big-count.dbf";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  MemoryBlocks blocks(test::ReadFile(path));
  std::optional<HeaderReading> reading = OpenSample(blocks);
  ASSERT_TRUE(reading);
  ASSERT_EQ(reading->info.RecordCount, 40000u);
  std::uint64_t r = 1;
  for (; r <= reading->info.RecordCount; ++r) {
    const std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, r);
    ASSERT_TRUE(record) << "record " << r;
    ASSERT_EQ(ReadNumber(FieldValue(*record, reading->fields[0])), static_cast<double>(r));
  }
  EXPECT_EQ(r, 40001u);
}

// --- field texts ---------------------------------------------------------------------------

TEST(FieldText, NumbersStandLeftAlignedInTenCharacters) {
  EXPECT_EQ(FieldText(12.47f, 10), " 12.47    ");
  EXPECT_EQ(FieldText(1.83f, 10), " 1.83     ");
  EXPECT_EQ(FieldText(-3.5f, 10), "-3.5      ");
  EXPECT_EQ(FieldText(0.07f, 10), " .07      ");
  EXPECT_EQ(FieldText(0.0f, 10), " 0        ");
  EXPECT_EQ(FieldText(-1234567.0f, 10), "-1234567  ");
  EXPECT_EQ(FieldText(9999999.0f, 10), " 9999999  ");
}

TEST(FieldText, EveryValueOfTwoDecimalsBelow10000IsItsNumberText) {
  // Rounding to two decimals gives the float nearest to a whole number of hundredths.
  int mismatches = 0;
  for (std::int32_t hundredths = -999999; hundredths <= 999999; ++hundredths) {
    const float value = static_cast<float>(hundredths) / 100.0f;
    std::string expected = NumberText(value);
    expected.resize(10, ' ');
    const std::string text = FieldText(value, 10);
    if (text != expected && ++mismatches <= 10) {
      ADD_FAILURE() << hundredths << " hundredths: " << text << " instead of " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (float value : {-0.0f, 0.005f, 1.0f / 3.0f, 9999.995f, 10000.0f, 12345.67f}) {
    std::string expected = NumberText(value);
    expected.resize(10, ' ');
    EXPECT_EQ(FieldText(value, 10), expected) << value;
  }
}

TEST(FieldText, LongNumbersKeepTheMostSignificantDigitsThatFit) {
  struct Case {
    float value;
    std::string expected;  // "" when only the rules below are checked
  };
  const std::vector<Case> cases = {
      // A fixed form shows more digits than any exponent form that fits.
      {21474836.47f, " 21474836"},  // the single nearest is 21474836
      {12345678.0f, " 12345678"},
      {-12345678.0f, "-12345678"},
      {98765432.0f, " 98765432"},
      {16777216.0f, " 16777216"},
      {99996000.0f, " 99996000"},
      {123456789.0f, " 123456792"},  // the single's own digits
      {-987654321.0f, "-987654336"},
      {0.0001234567f, " .00012346"},
      // No fixed form fits, or it shows fewer digits: the exponent form.
      {2.0e9f, " 2E+09"},
      {-2.5e9f, "-2.5E+09"},
      {1.234567e-08f, " 1.235E-08"},
      {-1.234567e-08f, "-1.235E-08"},
      {3.402823e+38f, " 3.403E+38"},
      // Number texts that fit stand as they are.
      {1.0e7f, " 1E+07"},
      {-1.0e7f, "-1E+07"},
      {-2.5e6f, "-2500000"},
      {1.5e-8f, " 1.5E-08"},
      {1.0e-20f, " 1E-20"},
  };
  for (const Case& c : cases) {
    const std::string text = FieldText(c.value, 10);
    ASSERT_EQ(text.size(), 10u) << c.value;
    if (!c.expected.empty()) {
      std::string trimmed = text;
      while (trimmed.back() == ' ') trimmed.pop_back();
      EXPECT_EQ(trimmed, c.expected) << c.value;
    }
    EXPECT_EQ(text[0], c.value < 0 ? '-' : ' ') << c.value;
    const double back = ReadNumber(text);
    EXPECT_NEAR(back, c.value, std::fabs(c.value) * 5e-4) << c.value << " stored as " << text;
  }
}

TEST(ColumnFormat, PatternIsAsWideAsTheField) {
  EXPECT_EQ(ColumnFormat(Numeric("A", 10, 2)), "#######.##");
  EXPECT_EQ(ColumnFormat(Numeric("A", 8, 3)), "####.###");
  EXPECT_EQ(ColumnFormat(Numeric("A", 5, 0)), "#####");
  EXPECT_EQ(ColumnFormat(Numeric("A", 3, 2)), ".##");
}

TEST(ColumnFormat, DecimalsNotBelowTheWidthAreError5) {
  for (const FieldInfo& field : {Numeric("A", 2, 2), Numeric("A", 3, 5), Numeric("A", 0, 0)}) {
    try {
      ColumnFormat(field);
      ADD_FAILURE() << "width " << field.Width << ", decimals " << field.Decimals;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kIllegalFunctionCall);
    }
  }
}

TEST(ListedFieldText, ShowsEachTypeItsWay) {
  const FieldInfo date{.Name = "BORN", .Type = "D", .Width = 8};
  const FieldInfo text{.Name = "NAME", .Type = "C", .Width = 6};
  const FieldInfo logical{.Name = "OK", .Type = "L", .Width = 1};
  EXPECT_EQ(ListedFieldText(date, "19910315"), "03/15/91");
  EXPECT_EQ(ListedFieldText(date, "1991"), "//91");
  EXPECT_EQ(ListedFieldText(text, " ab c "), " ab c ");
  EXPECT_EQ(ListedFieldText(logical, "T"), "T");
  EXPECT_EQ(ListedFieldText(Numeric("X", 8, 3), "12.345  "), "  12.345");
  EXPECT_EQ(ListedFieldText(Numeric("X", 10, 2), " 12.47    "), "     12.47");
  EXPECT_EQ(ListedFieldText(Numeric("X", 10, 2), "%5        "), "      5.00");
  EXPECT_EQ(ListedFieldText(Numeric("X", 6, 0), "    -2"), "    -2");
  EXPECT_EQ(ListedFieldText(Numeric("X", 10, 2), "**********"), "          ");
}

TEST(ListedFieldText, ANumberTooWideForItsFieldFitsTheField) {
  struct Case {
    FieldInfo field;
    std::string text;
    std::string listed;
  };
  const std::vector<Case> cases = {
      // Too wide: "%" and the most significant digits that fit, right-aligned.
      {Numeric("X", 10, 2), "1e30", "    %1E+30"},  // formatted in full: 35 characters
      {Numeric("X", 10, 2), "12345678901.5", "%1.235E+10"},
      {Numeric("X", 10, 2), "1E39", "    %1E+39"},
      {Numeric("X", 10, 2), "-1e39", "   %-1E+39"},
      {Numeric("X", 10, 2), "12345678.9", " %12345679"},
      {Numeric("X", 10, 2), "-1234567.5", " %-1234568"},
      {Numeric("X", 8, 0), "123456789", "%1.2E+08"},
      {Numeric("X", 6, 0), "1234567", "%1E+06"},
      {Numeric("X", 5, 0), "123456", "%****"},
      {Numeric("X", 4, 0), "12345", "%***"},
      {Numeric("X", 3, 2), "7", " %7"},
      {Numeric("X", 1, 0), "55", "%"},
      // Not numbers at all: the infinities and NaN, never 0.
      {Numeric("X", 10, 2), "INF", "      %INF"},
      {Numeric("X", 10, 2), " -inf", "     %-INF"},
      {Numeric("X", 10, 2), "+Infinity", "      %INF"},
      {Numeric("X", 10, 2), "NAN", "      %NaN"},
      {Numeric("X", 10, 2), "nan(0x1)", "      %NaN"},
      {Numeric("X", 3, 0), "INF", "%**"},
      // Numbers that fit stand as they did.
      {Numeric("X", 10, 2), "9999999.99", "9999999.99"},
      {Numeric("X", 10, 2), "-999999.99", "-999999.99"},
      {Numeric("X", 10, 2), "INFO", "      %INF"},
      // A date field too narrow for its slashes.
      {FieldInfo{.Name = "D", .Type = "D", .Width = 1}, "1", "/"},
      {FieldInfo{.Name = "D", .Type = "D", .Width = 0}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedFieldText(c.field, c.text), c.listed)
        << "\"" << c.text << "\" in width " << c.field.Width << ", decimals " << c.field.Decimals;
  }
}

}  // namespace
}  // namespace lv::db
