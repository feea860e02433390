// The database activities driven through their dialogues: data-set generation, the selection
// of a database, opening it, and the listing of its values.
#include "db/generation.h"
#include "db/listing.h"
#include "db/open_database.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/posix/posix_files.h"
#include "tests/db/file_seams.h"
#include "tests/db/memory_file.h"
#include "tests/support/driver.h"
#include "tests/support/text.h"

namespace lv::db {
namespace {

namespace fs = std::filesystem;
using test::Padded;
using test::Repeat;
using test::Rig;
using test::TempDir;

// A listed row as the screen shows it: the record number in 5 characters, the deletion mark,
// then a blank and each field's text.
std::string Row(int r, bool deleted, const std::vector<std::string>& fields) {
  // Padding first and cutting to 5 afterwards keeps the deletion mark in column 6 whatever the
  // length of the number: 1 and 40 both fill five characters. A number of more than five digits
  // would lose its last ones.
  std::string row = NumberText(r) + "    ";
  row.resize(5);
  row += deleted ? "*" : " ";
  for (const std::string& field : fields) row += " " + field;
  return Padded(row);
}

// The two heading rows for fields of these names and widths.
std::string Heading(const std::vector<std::pair<std::string, int>>& fields, bool rules = false) {
  // Both openings are six characters long, the width of the record number and the deletion mark in
  // Row, so headings and values line up.
  std::string row = rules ? "----- " : "RECNO ";
  for (const auto& [name, width] : fields) {
    std::string cell = rules ? std::string(static_cast<std::size_t>(width), '-') : name;
    // Pads a short name and cuts a long one to the field's width. With rules the cell is built
    // from the width alone, which is why callers may pass empty names.
    cell.resize(static_cast<std::size_t>(width), ' ');
    row += " " + cell;
  }
  return Padded(row);
}

// A database file's description and records, read back with the format code.
struct StoredDatabase {
  DatabaseInfo info;
  FieldTable fields;
  std::vector<RecordText> records;
  // Length of the whole file in bytes, including the padding after the last record.
  std::size_t size = 0;
};

// Gives nothing when the file is missing or its header cannot be read. A record that cannot be
// read ends the loop without failing, so records may hold fewer entries than info.RecordCount;
// tests that care compare both.
std::optional<StoredDatabase> ReadStored(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  MemoryBlocks blocks(test::ReadFile(path));
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  if (!reading) return std::nullopt;
  StoredDatabase stored{.info = reading->info,
                        .fields = reading->fields,
                        .records = {},
                        .size = blocks.bytes->size()};
  CompleteLayout(stored.info, stored.fields);
  for (std::uint64_t r = 1; r <= stored.info.RecordCount; ++r) {
    std::optional<RecordText> record = ReadRecordText(blocks.file, stored.info, r);
    if (!record) break;
    stored.records.push_back(*record);
  }
  return stored;
}

// Looks into subfolders too, so a database written under data/ is found. The comparison respects
// case: a file ending in .DBF would not count.
bool AnyDatabaseIn(const TempDir& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().extension() == ".dbf") return true;
  }
  return false;
}

// --- generation ----------------------------------------------------------------------------

TEST(Generation, ExampleDialogueWritesTheDatabase) {
  TempDir dir;
  fs::create_directory(dir.PathOf("data"));
  // The script asks for 2 variables, takes normal with Enter, gives 10,2.2 as mean and standard
  // deviation, picks exponential by its letter and goes straight on to 3 records and the name. The
  // last Enter closes the final window.
  DbRig r(dir, "2{Enter}{snap normal}{Enter}10,2.2{Enter}e3{Enter}test{Enter}{snap done}{Enter}",
          "data/");
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.database.Name(), "data/TEST");
  EXPECT_FALSE(r.database.IsOpen());
  EXPECT_NE(r.Snap("normal").Text(7).find("For variable number  1 Choose PDF to Use"),
            std::string::npos);
  EXPECT_NE(r.Snap("done").Text(13).find("Database contains 3 records."), std::string::npos);

  const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("data/TEST.dbf"));
  ASSERT_TRUE(stored);
  // The header takes 32 + 2 x 32 + 1 = 97 bytes and each record 1 + 2 x 10 = 21, so three records
  // end at 97 + 63 = 160, exactly five blocks of 32 with no padding.
  EXPECT_EQ(stored->size, 160u);
  EXPECT_EQ(stored->info.RecordCount, 3u);
  ASSERT_EQ(stored->fields.size(), 2u);
  EXPECT_EQ(stored->fields[1].Name, "FIELD2");
  ASSERT_EQ(stored->records.size(), 3u);
  for (const RecordText& record : stored->records) {
    EXPECT_FALSE(record.DeletedFlag);
    const std::string normal = FieldValue(record, stored->fields[0]);
    const std::string exponential = FieldValue(record, stored->fields[1]);
    EXPECT_EQ(normal[0], ' ') << normal;
    // A normal value is the mean plus the standard deviation times a number in [-6, 6), hence the
    // range from 10 - 13.2 = -3.2 up to, but not including, 23.2.
    EXPECT_GE(ReadNumber(normal), 10 - 6 * 2.2) << normal;
    EXPECT_LT(ReadNumber(normal), 10 + 6 * 2.2) << normal;
    EXPECT_GE(ReadNumber(exponential), 0) << exponential;
    // Stored left-aligned, with at most two decimals.
    const std::size_t point = normal.find('.');
    if (point != std::string::npos) {
      // Counts the point and the digits after it: in " 12.34    " the point is at 3 and the next
      // blank at 6, giving 3. Without a blank after the digits, find returns npos and the
      // difference becomes huge, so a value not followed by blanks fails as well.
      EXPECT_LE(normal.find(' ', point) - point, 3u) << normal;
    }
  }
}

TEST(Generation, VariableCountIsRoundedAndAskedAgainOutsideOneToTen) {
  TempDir dir;
  // 0.4 rounds to 0 and is refused like 11, abc and -2. The last answer, 10.5, is accepted because
  // a half goes to the even neighbour, 10; rounding upwards would give 11 and another question.
  std::string keys = "0.4{Enter}11{Enter}abc{Enter}-2{Enter}10.5{Enter}";
  // One letter per variable picks exponential, which asks for no parameters, so ten letters answer
  // all ten questions.
  for (int v = 0; v < 10; ++v) keys += "e";
  keys += "1{Enter}ten{Enter}{Enter}";
  DbRig r(dir, keys);
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("TEN.dbf"));
  ASSERT_TRUE(stored);
  // Ten fields give a header of 32 + 10 x 32 + 1 = 353 bytes and a record of 1 + 10 x 10 = 101,
  // which confirms that 10.5 became ten variables.
  EXPECT_EQ(stored->info.HeaderLength, 353);
  EXPECT_EQ(stored->info.RecordLength, 101);
  EXPECT_EQ(stored->fields.back().Name, "FIELD10");
  EXPECT_EQ(stored->records.size(), 1u);
}

// One dialogue at the sample-size question and the number of records the file must then hold. The
// answers bring their own {Enter} keys, so a case can contain several refused answers before the
// one that counts.
struct SampleSizeCase {
  std::string answers;  // typed at the sample-size question
  std::uint32_t records;
};

class GenerationSampleSize : public testing::TestWithParam<SampleSizeCase> {};

TEST_P(GenerationSampleSize, WritesTheRoundedCappedCount) {
  const SampleSizeCase& c = GetParam();
  TempDir dir;
  DbRig r(dir, "1{Enter}u0,1{Enter}" + c.answers + "set1{Enter}{snap done}{Enter}");
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("SET1.dbf"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->info.RecordCount, c.records);
  EXPECT_EQ(stored->records.size(), c.records);
  // One field gives a 65-byte header and 11-byte records; the sum is rounded up to whole blocks of
  // 32. Two records need 65 + 22 = 87 bytes, so (87 + 31) / 32 = 3 blocks, 96 bytes.
  EXPECT_EQ(stored->size, (65 + 11 * c.records + 31) / 32 * 32);
  EXPECT_NE(
      r.Snap("done").Text(13).find("Database contains " + std::to_string(c.records) + " records."),
      std::string::npos);
  for (const RecordText& record : stored->records) {
    // The table has a single field, so the text of the record can be read as the number itself.
    const double value = ReadNumber(record.Text);
    EXPECT_GE(value, 0);
    // The uniform draw stays below 1, but the stored value is rounded to two decimals, so 0.996 is
    // written as 1. The upper limit is therefore included.
    EXPECT_LE(value, 1);
  }
}

// 2.5 goes to the even neighbour 2, 9999 is capped at 5000, and 0, -3 and x are each refused until
// 3 is typed.
INSTANTIATE_TEST_SUITE_P(Answers, GenerationSampleSize,
                         testing::Values(SampleSizeCase{"2.5{Enter}", 2},
                                         SampleSizeCase{"9999{Enter}", 5000},
                                         SampleSizeCase{"0{Enter}-3{Enter}x{Enter}3{Enter}", 3}));

TEST(Generation, MissingCommaAsksAgainWithItsMessage) {
  TempDir dir;
  // Both first answers, 10 and 3, lack the comma. The second ones are unusual but accepted: a
  // negative standard deviation mirrors the spread, and a minimum above the maximum still gives
  // values between the two.
  DbRig r(dir,
          "2{Enter}{Enter}10{Enter}{snap normal}{Enter}5,-1{Enter}u3{Enter}{snap uniform}{Enter}"
          "3,1{Enter}20{Enter}m{Enter}{Enter}");
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  EXPECT_NE(r.Snap("normal").Text(13).find("Try again, enter mean, comma, s.d."),
            std::string::npos);
  EXPECT_NE(r.Snap("uniform").Text(13).find("Try again, enter min, comma, max."),
            std::string::npos);
  const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("M.dbf"));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->records.size(), 20u);
  for (const RecordText& record : stored->records) {
    const double normal = ReadNumber(FieldValue(record, stored->fields[0]));
    const double uniform = ReadNumber(FieldValue(record, stored->fields[1]));
    // With mean 5 and standard deviation -1 the exact values lie above -1 and at most at 11. The
    // extra 0.01 leaves room for rounding to two decimals.
    EXPECT_GT(normal, 5 - 6.01);
    EXPECT_LE(normal, 5 + 6.01);
    EXPECT_GE(uniform, 1);
    EXPECT_LE(uniform, 3);
  }
}

// The values of every field of every record of a stored database.
std::vector<std::string> FieldTexts(const StoredDatabase& stored) {
  // Collected record by record, with the fields of a record in table order.
  std::vector<std::string> texts;
  for (const RecordText& record : stored.records) {
    for (const FieldInfo& field : stored.fields) texts.push_back(FieldValue(record, field));
  }
  return texts;
}

TEST(Generation, ParametersWhoseValuesWouldOverflowAreAskedAgain) {
  struct Case {
    std::string kind;  // the pick list's letter
    std::string answer;
    bool accepted;
  };
  // The largest single is about 3.4e38. Refused are a span of 6e38, a limit or mean of 1e39, and
  // normals whose |mean| + 6 |sd| is too large, such as 3e38 + 6e37 = 3.6e38. Accepted are a span
  // of 2e38 and normals that reach 3e38.
  const Case cases[] = {
      {"u", "-3e38,3e38", false}, {"u", "0,1e39", false}, {"u", "1e39,0", false},
      {"n", "1e39,1", false},     {"n", "1,1e38", false}, {"n", "-3e38,1e37", false},
      {"u", "-1e38,1e38", true},  {"n", "0,5e37", true},  {"n", "3e38,0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.answer);
    TempDir dir;
    // A refused case needs a further Enter and a valid second answer, 0,1, before the dialogue
    // moves on to the sample size. An accepted case goes there directly.
    DbRig r(dir, "1{Enter}" + c.kind + c.answer + "{Enter}{snap after}" +
                     (c.accepted ? "" : "{Enter}0,1{Enter}") + "30{Enter}x{Enter}{Enter}");
    ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
    const bool asked_again =
        r.Snap("after").Text(13).find("Try again, the values are too large for the fields.") !=
        std::string::npos;
    EXPECT_EQ(asked_again, !c.accepted);
    const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("X.dbf"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->records.size(), 30u);
    for (const std::string& text : FieldTexts(*stored)) {
      // Any letter of INF, inf or NaN counts as a failure. The letter E is not in the set, because
      // the large accepted values may be written with an exponent.
      EXPECT_EQ(text.find_first_of("INFinfa"), std::string::npos) << text;
      const double value = ReadNumber(text);
      EXPECT_TRUE(std::isfinite(value)) << text;
      if (!c.accepted) {
        // After 0,1 a normal value lies within 6 of zero and a uniform one between 0 and 1.
        // Anything of 7 or more would show that the refused parameters were used after all.
        EXPECT_LT(std::fabs(value), 7) << text << ": from the second answer";
      }
    }
  }
}

// A headless device that keeps what each Show put on the user's screen.
class ShownScreens : public HeadlessDevice {
 public:
  using HeadlessDevice::HeadlessDevice;
  // Keeps a snapshot of each screen at the moment it is shown, so that a test can later ask what
  // the user saw at a given time. The screen itself goes on changing.
  void Show(const Screen& screen) override { shown.push_back(TakeSnapshotOf(screen)); }
  std::vector<Snapshot> shown;
};

// Searches row by row, so a text that runs over the end of a row is not found.
bool Shows(const Snapshot& snap, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (snap.Text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Generation, TheMessageIsOnTheScreenBeforeTheRecordsAreWritten) {
  TempDir dir;
  ShownScreens front(ParseScript("3{Enter}eee5000{Enter}long{Enter}{Enter}"));
  // Empty until the first write. The callback sets it once and returns early on later writes, so
  // it holds the state of the display at the start of the writing and not at the end.
  std::optional<bool> shown_at_first_write;
  auto files = std::make_shared<WatchedWrites>([&](const std::string&) {
    if (shown_at_first_write) return;
    // Compares with the last screen handed to the device, not with the machine's current contents:
    // a message written but not yet shown would fail here.
    shown_at_first_write =
        !front.shown.empty() && Shows(front.shown.back(), "Generating Database... LONG");
  });
  // The host, machine and generator are put together by hand here because the test needs its own
  // display device and its own file layer, both watched.
  PosixHost posix(files);
  ScriptedHost host(front, posix);
  Machine machine(front, host, {.current_dir = dir.path()});
  ui::Settings settings;
  ui::Toolkit toolkit(machine, settings);
  CurrentDatabaseState database;
  DataSetGenerator generator(machine, toolkit, settings, database);
  generator.GenerateDataSets();
  ASSERT_TRUE(shown_at_first_write.has_value());
  EXPECT_TRUE(*shown_at_first_write) << "the screen the user saw as the records were written";
  EXPECT_EQ(ReadStored(dir.PathOf("LONG.dbf"))->records.size(), 5000u);
}

TEST(Generation, ArrowOutOfTheDistributionListTakesNormal) {
  for (const std::string arrow : {"{Left}", "{Right}"}) {
    TempDir dir;
    // Two steps down put the bar on exponential, the third entry. Leaving the list sideways must
    // drop that position and fall back to normal, which the question for mean and standard
    // deviation shows.
    DbRig r(dir, "1{Enter}{Down}{Down}" + arrow + "{snap ask}5,1{Enter}4{Enter}a{Enter}{Enter}");
    ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets)) << arrow;
    EXPECT_NE(r.Snap("ask").Text(13).find("Enter Mean, S.D. for Normal variate (ie 10,2.2)"),
              std::string::npos)
        << arrow;
    const std::optional<StoredDatabase> stored = ReadStored(dir.PathOf("A.dbf"));
    ASSERT_TRUE(stored) << arrow;
    EXPECT_EQ(stored->records.size(), 4u);
  }
}

TEST(Generation, EscOrEmptyAnswerAtEachQuestionWritesNothing) {
  // Each script stops at one question: the number of variables, a distribution, the parameters,
  // the sample size or the name. At the distribution list Enter means normal, so there Esc alone
  // leaves.
  const std::vector<std::string> scripts = {
      "{Esc}",
      "{Enter}",
      "2{Enter}{Esc}",
      "2{Enter}e{Esc}",
      "2{Enter}{Enter}{Esc}",
      "2{Enter}u{Enter}",
      "1{Enter}e{Esc}",
      "1{Enter}e{Enter}",
      "1{Enter}e5{Enter}{Esc}",
      "1{Enter}e5{Enter}{Enter}",
  };
  for (const std::string& keys : scripts) {
    TempDir dir;
    DbRig r(dir, keys);
    // A database chosen earlier must survive an abandoned dialogue, so its name is set first and
    // compared at the end.
    r.database.Chosen("OLD.dbf");
    EXPECT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets)) << keys;
    EXPECT_FALSE(AnyDatabaseIn(dir)) << keys;
    EXPECT_EQ(r.database.Name(), "OLD.dbf") << keys;
  }
}

TEST(Generation, LongerFileOfTheSameNameIsReplacedInFull) {
  TempDir dir;
  // The old file is far longer than the new one, and its x bytes would show up after the records
  // if the file were overwritten in place without being shortened.
  dir.Write("OLD.dbf", std::string(10000, 'x'));
  DbRig r(dir, "1{Enter}e2{Enter}old{Enter}{Enter}");
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  const std::string bytes = dir.Read("OLD.dbf");
  ASSERT_EQ(bytes.size(), 96u);  // 65 + 2 x 11 = 87 bytes in three blocks
  // The rest of the last block is filled with zeros. The length is given explicitly in this line
  // and the next, because a string built from a plain literal would end at its first NUL.
  EXPECT_EQ(bytes.substr(87), std::string(9, '\0'));
  // The record count is stored low byte first in bytes 4 to 7 of the header.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\0\0\0", 4));
}

// The typed name is put in upper case, loses trailing blanks and is cut at its first dot, so
// set1.x.y becomes SET1. The data path goes in front unchanged, dots and case included, unless the
// typed name carries a drive of its own.
TEST(Generation, NameRules) {
  EXPECT_EQ(GeneratedDatabaseName("test", ""), "TEST");
  EXPECT_EQ(GeneratedDatabaseName("set1  ", ""), "SET1");
  EXPECT_EQ(GeneratedDatabaseName("test", "D:\\DATA\\"), "D:\\DATA\\TEST");
  EXPECT_EQ(GeneratedDatabaseName("a:set1.xyz", "data/"), "A:SET1");
  EXPECT_EQ(GeneratedDatabaseName("set1.xyz", "data/"), "data/SET1");
  EXPECT_EQ(GeneratedDatabaseName("set1.x.y", "../data/"), "../data/SET1");
  EXPECT_EQ(GeneratedDatabaseName("set1", "..\\data\\"), "..\\data\\SET1");
}

TEST(Generation, FileThatCannotBeCreatedIsReportedOnce) {
  TempDir dir;
  // The script has no Enter for a closing window, since none may appear after the failure.
  DbRig r(dir, "2{Enter}e{Enter}1,2{Enter}50{Enter}bad{Enter}", "nosuchdir/");
  r.database.Chosen("EARLIER.dbf");
  // Marks a database as open beforehand, so that the closed state checked below is the work of the
  // generator and not the starting value.
  r.database.Opened({}, {});
  EXPECT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));  // no closing window waits for a key
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].reference, 4500);
  // The new name is recorded even though the file could not be created; the earlier one does not
  // come back.
  EXPECT_EQ(r.database.Name(), "nosuchdir/BAD");
  EXPECT_FALSE(r.database.IsOpen());
  EXPECT_FALSE(AnyDatabaseIn(dir));
}

TEST(Generation, NameWithAControlCharacterIsABadNameAndTouchesNothing) {
  // A data path line of lvcfg.ini that ends in a NUL: the host would see "victim" alone.
  for (const std::string& data_path : {std::string("victim\0", 7), std::string("vic\ttim/")}) {
    TempDir dir;
    // If the path were passed on as a C string, it would stop at the NUL and name exactly this
    // file. Its unchanged contents show that the name was refused before anything was opened for
    // writing.
    dir.Write("victim", "someone else's file");
    DbRig r(dir, "1{Enter}e5{Enter}x{Enter}", data_path);
    EXPECT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].code, kBadFileName);
    EXPECT_EQ(r.errors[0].reference, 4500);
    EXPECT_EQ(dir.Read("victim"), "someone else's file");
    EXPECT_FALSE(AnyDatabaseIn(dir));
  }
}

TEST(Generation, DiskFullWhileWritingIsReportedOnce) {
  TempDir dir;
  // Three fields make records of 31 bytes, so 5000 records need 155,000 bytes, more than the
  // 100,000 given to FullDisk. The failure therefore comes after writing has begun.
  DbRig r(dir, "3{Enter}eee5000{Enter}full{Enter}{Enter}", "", std::make_shared<FullDisk>(100000));
  r.generator.GenerateDataSets();  // returns without waiting for the closing window's key
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].code, kDiskFull);
  EXPECT_EQ(r.errors[0].reference, 4500);
  EXPECT_EQ(r.database.Name(), "FULL");
  EXPECT_FALSE(r.database.IsOpen());
  // The key left over is the final Enter of the script: the closing window that would have
  // consumed it did not open.
  EXPECT_EQ(r.rig.front.KeysLeft(), 1u);
}

// --- selection and opening -----------------------------------------------------------------

TEST(Selection, CompletionOfTheTypedName) {
  struct Case {
    std::string answer, data_path, expected;
  };
  // The data path goes in front when the answer has no drive and no slash of either kind. The
  // ending .dbf is added when the answer contains no dot at all; the dots of a parent folder count
  // too, so ..\SET stays as typed.
  const std::vector<Case> cases = {
      {"set1", "", "set1.dbf"},
      {"Set1", "data\\", "data\\Set1.dbf"},
      {"set1.dat", "data/", "data/set1.dat"},
      {"..\\SET", "data/", "..\\SET"},
      {"sub\\x", "data/", "sub\\x.dbf"},
      {"sub/x", "data\\", "sub/x.dbf"},
      {"a:set1", "data/", "a:set1.dbf"},
      {"data/TEST", "data/", "data/TEST.dbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompleteDatabaseName(c.answer, c.data_path), c.expected)
        << c.answer << " with data path " << c.data_path;
  }
}

// A database of three fields of width 10 and a record count.
std::string SmallDatabase(int records, const std::vector<int>& widths = {10, 10, 10}) {
  // Builds the file in memory and returns its bytes. Record r holds r, r + 0.25, r + 0.5 and so
  // on, so record 2 reads 2.00, 2.25, 2.50 and each listed value tells its record and field.
  MemoryBlocks blocks;
  FieldTable fields;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    fields.push_back(FieldInfo{
        .Name = "F" + std::to_string(i + 1), .Type = "N", .Width = widths[i], .Decimals = 2});
  }
  // A fixed date keeps the bytes the same on every run. In std::tm the years count from 1900 and
  // the months from 0.
  std::tm date{};
  date.tm_year = 126;
  date.tm_mon = 11;
  date.tm_mday = 24;
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, date);
  for (int r = 1; r <= records; ++r) {
    // The leading blank marks the record as not deleted; a star would mark it as deleted.
    std::string record = " ";
    for (std::size_t i = 0; i < widths.size(); ++i) {
      record += FieldText(static_cast<float>(r) + 0.25f * static_cast<float>(i), widths[i]);
    }
    WriteRecordText(blocks.file, info, r, record);
  }
  // The header was written with a count of 0, so the true one is filled in after the records. The
  // cast to 16 bits limits this helper to 65535 records.
  PatchRecordCount(blocks.file, static_cast<std::uint16_t>(records));
  return blocks.Bytes();
}

TEST(Selection, ListsTheDatabaseFilesAndOpensTheAnswer) {
  TempDir dir;
  fs::create_directory(dir.PathOf("data"));
  dir.Write("data/test.dbf", SmallDatabase(2));
  dir.Write("data/SET1.DBF", SmallDatabase(1));
  dir.Write("data/notes.txt", "x");
  // The answer differs in case from the file test.dbf on the disk and must still open it, while
  // the name kept afterwards has the user's spelling.
  DbRig r(dir, "{snap ask}TEST{Enter}", "data/");
  EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase));
  const Snapshot& ask = r.Snap("ask");
  EXPECT_EQ(ask.Text(1), Padded("DATA:Creation, Entry, Edit"));
  // Attributes use two hexadecimal digits per cell, so 156 characters are the first 78 columns in
  // reverse video, and the four after them are columns 79 and 80 in the normal colours.
  EXPECT_EQ(ask.Attributes(1).substr(0, 156), Repeat("70", 78));
  EXPECT_EQ(ask.Attributes(1).substr(156, 4), "0707");
  EXPECT_EQ(ask.Text(3), Padded("Database files data/*.DBF"));
  EXPECT_NE(ask.Text(5).find("SET1.DBF"), std::string::npos);
  EXPECT_NE(ask.Text(5).find("test.dbf"), std::string::npos);
  EXPECT_EQ(ask.Text(5).find("notes"), std::string::npos);
  EXPECT_EQ(ask.Text(8), Padded("Enter database to use (.DBF):"));
  EXPECT_EQ(r.database.Name(), "data/TEST.dbf");
  EXPECT_TRUE(r.database.IsOpen());
  EXPECT_EQ(r.database.Info().RecordCount, 2u);
  EXPECT_EQ(r.database.Info().FieldCount, 3);
}

TEST(Selection, NoFilesFoundMessage) {
  // A folder without databases and a folder that does not exist must look the same to the user:
  // the same message, and no run-time error.
  for (const std::string data_path : {"", "nosuchdir/"}) {
    TempDir dir;
    DbRig r(dir, "{snap ask}{Enter}c{Enter}", data_path);
    EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase));
    const Snapshot& ask = r.Snap("ask");
    EXPECT_EQ(ask.Text(3), Padded("Database files " + data_path + "*.DBF"));
    EXPECT_EQ(ask.Text(6), Padded("No .DBF files found in directory..."));
    EXPECT_EQ(ask.Text(9), Padded("Enter database to use (.DBF):"));
    EXPECT_TRUE(r.errors.empty());
  }
}

TEST(Selection, EnterOnTheOfferedGeneratedNameOpensIt) {
  TempDir dir;
  fs::create_directory(dir.PathOf("data"));
  dir.Write("data/TEST.dbf", SmallDatabase(3));
  DbRig r(dir, "{snap ask}{Enter}", "data/");
  // The name offered already has its folder but no ending. Accepting it must add .dbf without
  // putting the data path in front a second time.
  r.database.Chosen("data/TEST");
  EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase));
  const Snapshot& ask = r.Snap("ask");
  const int row = ask.cursor_row;
  EXPECT_EQ(ask.Text(row), Padded("Enter database to use (.DBF):(data/TEST):"));
  // The question is 29 characters long, so cell 29, counted from 0, is the opening parenthesis of
  // the offered name: the offer is in reverse video, the question itself is not.
  EXPECT_EQ(ask.Attributes(row).substr(2 * 29, 2), "70");
  EXPECT_EQ(ask.Attributes(row).substr(0, 2), "07");
  EXPECT_EQ(r.database.Name(), "data/TEST.dbf");
  EXPECT_TRUE(r.database.IsOpen());
}

TEST(Selection, NoNameThenContinueOrEnd) {
  TempDir dir;
  {
    // After the empty name, x and an empty answer are both refused, and C then continues without a
    // database.
    DbRig r(dir, "{Enter}{snap choice}x{Enter}{Enter}C{Enter}");
    DatabaseInfo stale;
    // A count left from an earlier database. Continuing without one must clear the stored
    // description as well as the open state, hence the 0 expected below.
    stale.RecordCount = 7;
    r.database.Opened(stale, {});
    EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase));
    const Snapshot& choice = r.Snap("choice");
    const int row = choice.cursor_row;
    EXPECT_EQ(choice.Text(row), Padded("Enter letter of choice:"));
    EXPECT_EQ(choice.Text(row - 4), Padded("No database specified..."));
    EXPECT_EQ(choice.Text(row - 3), Padded("Choose (C)ontinue with no database open"));
    EXPECT_EQ(choice.Text(row - 2), Padded("or     (E)nd the program"));
    EXPECT_TRUE(r.HasEvent("tune MFO1A32"));
    EXPECT_FALSE(r.database.IsOpen());
    EXPECT_EQ(r.database.Name(), "");
    EXPECT_EQ(r.database.Info().RecordCount, 0u);
  }
  {
    // The whole word is not taken as the letter C: the question comes again until e ends the
    // program, which Run reports as false. Small letters are accepted.
    DbRig r(dir, "{Enter}continue{Enter}{Enter}e{Enter}");
    EXPECT_FALSE(r.Run(&DatabaseListing::SelectDatabase));  // the program ended
    EXPECT_TRUE(r.HasEvent("tune MFO1A32"));
  }
}

TEST(Opening, MissingFileIsNotFoundAndNotCreated) {
  TempDir dir;
  DbRig r(dir, "nosuch{Enter}");
  // With an empty name there is nothing to offer at the question, and marking a database as open
  // first lets the test see that the failed opening closes it.
  r.database.Chosen("");
  r.database.Opened({}, {});
  EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase));
  // Looking for a file must not leave an empty one behind under the name that was typed.
  EXPECT_FALSE(dir.Exists("nosuch.dbf"));
  EXPECT_TRUE(r.HasEvent("tune mfp1p1p1"));
  EXPECT_FALSE(r.database.IsOpen());
  EXPECT_EQ(r.database.Name(), "nosuch.dbf");
  EXPECT_TRUE(r.errors.empty());
}

TEST(Opening, OnlyARegularFileIsADatabase) {
  // Each of these once hung or read for ever: a FIFO waits for a writer, a device never ends.
  ::alarm(60);  // a guard against a hang, not a time limit of the test
  // The two devices are reached through links with a .dbf name, so a check of the link itself
  // would not be enough: what it points to decides.
  for (const std::string name : {"fifo.dbf", "zero.dbf", "null.dbf", "folder.dbf"}) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.PathOf("fifo.dbf").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.PathOf("zero.dbf"));
    fs::create_symlink("/dev/null", dir.PathOf("null.dbf"));
    fs::create_directory(dir.PathOf("folder.dbf"));
    DbRig r(dir, "{snap ask}" + name + "{Enter}");
    r.database.Chosen("");
    r.database.Opened({}, {});
    EXPECT_TRUE(r.Run(&DatabaseListing::SelectDatabase)) << name;
    const Snapshot screen = r.rig.Snap();
    // The message belongs on the row right below the question, wherever the question ended up; its
    // row varies with the file list above it.
    const int row = r.Snap("ask").cursor_row + 1;
    EXPECT_EQ(screen.Text(row), Padded("No dBASE III file found named:" + name)) << name;
    EXPECT_TRUE(r.HasEvent("tune mfp1p1p1")) << name;
    EXPECT_FALSE(r.database.IsOpen()) << name;
    EXPECT_TRUE(r.errors.empty()) << name;
  }
  ::alarm(0);
}

TEST(Opening, FindingALargeDatabaseReadsOnlyWhatTheListingShows) {
  TempDir dir;
  dir.Write("big.dbf", SmallDatabase(5));
  // Enlarging fills the file with zeros after the five records. Code that read it whole would take
  // 64 MiB, a thousand times the limit checked below.
  fs::resize_file(dir.PathOf("big.dbf"), 64 << 20);  // 64 MiB, most of it after the records
  auto files = std::make_shared<CountedReads>();
  DbRig r(dir, "big{Enter}{snap list}{Enter}", "", files);
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  EXPECT_EQ(r.Snap("list").Text(7), Row(5, false, {"      5.00", "      5.25", "      5.50"}));
  EXPECT_LE(files->bytes_read, 64u * 1024) << "one buffer's worth of blocks";
}

// Record 1 at offset 385 of a file of 200 bytes.
std::string BeyondTheEnd() {
  std::string bytes = SmallDatabase(3).substr(0, 200);
  // Byte 9 is the high byte of the header length. Three fields give 32 + 96 + 1 = 129, and setting
  // this byte to 1 adds 256, which makes 385.
  bytes[9] = 1;
  return bytes;
}

// The first bytes decide the kind of message. The comma-separated text does not start like a
// table. The six-byte file does, but lacks the full 32-byte header. Cutting a table at 100 bytes
// loses the end mark at 128. The file of 130 entries has a header length of 0.
TEST(Opening, FilesThatAreNoDatabaseGiveTheMessageAfterTheReadingRow) {
  std::string many(32, '\0');
  many[0] = 3;
  for (int i = 0; i < 130; ++i) many += std::string(32, 'F');
  // A file that is no table gets the not-found message; a table that cannot be read says why.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"FIELD1,FIELD2\r\n1,2\r\n3,4\r\n", "No dBASE III file found named:notes.dbf"},
      {"\x03short", "Table cannot be read: its header is cut short."},
      {SmallDatabase(3).substr(0, 100).replace(0, 1, "\x04"),
       "Table cannot be read: its list of fields has no end."},
      {many, "Table cannot be read: its header length leaves no room for its fields."},
      {BeyondTheEnd(),
       "Table cannot be read: its header length reaches past the end of the file."}};
  for (const auto& [bytes, message] : files) {
    TempDir dir;
    dir.Write("notes.dbf", bytes);
    // No keys are needed: OpenDatabase takes the name already chosen and asks nothing.
    DbRig r(dir, "");
    r.database.Chosen("notes.dbf");
    EXPECT_TRUE(r.Run(&DatabaseListing::OpenDatabase));
    const Snapshot screen = r.rig.Snap();
    EXPECT_EQ(screen.Text(1), Padded("Reading file...notes.dbf"));
    EXPECT_EQ(screen.Text(2), Padded(message));
    // A message of 80 characters or more would fill the row and could push the cursor on to the
    // next one.
    EXPECT_LT(message.size(), 80u) << "one row";
    EXPECT_TRUE(r.HasEvent("tune mfp1p1p1"));
    EXPECT_FALSE(r.database.IsOpen());
    EXPECT_EQ(r.database.Info().RecordCount, 0u);
    EXPECT_EQ(r.database.Info().FieldCount, 0);
  }
}

TEST(Opening, SummaryRowAndLayout) {
  TempDir dir;
  dir.Write("T.DBF", SmallDatabase(3));
  DbRig r(dir, "");
  // Only the case differs from the file T.DBF. The summary row shows the name as it was chosen.
  r.database.Chosen("t.dbf");
  ASSERT_TRUE(r.rig.Run([&] {
    r.listing.OpenDatabase();
    r.listing.ShowDatabaseSummary();
  }));
  EXPECT_TRUE(r.database.IsOpen());
  const std::string row = r.rig.Snap().Text(1);
  EXPECT_EQ(row.substr(0, 26), Padded("t.dbf").substr(0, 26));
  // The summary has fixed columns: the name fills the first 26, the record count starts at column
  // 27 and the field count at column 53.
  EXPECT_EQ(row.substr(26, 11), "RECORDS= 3 ");
  EXPECT_EQ(row.substr(52, 10), "FIELDS= 3 ");
  EXPECT_EQ(r.rig.Snap().Attributes(1).substr(0, 158), Repeat("70", 79));
  EXPECT_EQ(r.database.Info().RecordLength, 31);
  // Each field starts where the one before it ends: 1 + 10 = 11 and 11 + 10 = 21. The record
  // length of 31 is the deletion mark plus three fields of 10.
  EXPECT_EQ(r.database.Fields()[1].Start, 11);
  EXPECT_EQ(r.database.Fields()[2].Start, 21);
}

// --- listing -------------------------------------------------------------------------------

TEST(Listing, ThreeFieldsListedWithoutAQuestion) {
  TempDir dir;
  dir.Write("t.dbf", SmallDatabase(2));
  DbRig r(dir, "t{Enter}{snap list}{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  const Snapshot& list = r.Snap("list");
  EXPECT_EQ(list.Text(1), Heading({{"F1", 10}, {"F2", 10}, {"F3", 10}}));
  EXPECT_EQ(list.Text(2), Padded("-----  ---------- ---------- ----------"));
  EXPECT_EQ(list.Text(3), Row(1, false, {"      1.00", "      1.25", "      1.50"}));
  EXPECT_EQ(list.Text(4), Row(2, false, {"      2.00", "      2.25", "      2.50"}));
  EXPECT_EQ(list.Text(5), Padded("Press Enter"));
  EXPECT_EQ(r.database.Name(), "t.dbf");
  EXPECT_TRUE(r.database.IsOpen());  // the database stays open for the next module
}

TEST(Listing, ADatabaseOnAShareThatCannotBeWrittenIsListed) {
  TempDir dir;
  dir.Write("t.dbf", SmallDatabase(2));
  DbRig r(dir, "t{Enter}{snap list}{Enter}", "", std::make_shared<ReadOnlyShare>());
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.database.IsOpen());
  const Snapshot& list = r.Snap("list");
  EXPECT_EQ(list.Text(3), Row(1, false, {"      1.00", "      1.25", "      1.50"}));
  EXPECT_EQ(list.Text(4), Row(2, false, {"      2.00", "      2.25", "      2.50"}));
  EXPECT_EQ(list.Text(5), Padded("Press Enter"));
}

// The access mode of this process's open descriptors of `path`, from /proc (O_RDONLY, O_RDWR
// or O_WRONLY); nothing when it has none open or /proc cannot tell.
std::vector<int> OpenModesOf(const std::string& path) {
  std::vector<int> modes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(entry.path(), link_error);
    // The links under /proc show resolved paths, so the path is resolved too before comparing; a
    // temporary folder reached through a link would otherwise not match. A descriptor whose link
    // cannot be read is passed over.
    if (link_error || target != fs::canonical(path)) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    // Reads the description word by word until the key appears. The number after it is octal, and
    // the mask keeps the access mode while dropping other open flags such as close-on-exec.
    while (info >> key) {
      if (key != "flags:") continue;
      std::string octal;
      info >> octal;
      modes.push_back(std::stoi(octal, nullptr, 8) & O_ACCMODE);
    }
  }
  return modes;
}

TEST(Listing, TheDatabaseIsOpenForReadingOnly) {
  if (!fs::exists("/proc/self/fdinfo")) GTEST_SKIP() << "no /proc here to tell the open modes";
  TempDir dir;
  dir.Write("t.dbf", SmallDatabase(2));
  DbRig r(dir, "");
  r.database.Chosen("t.dbf");
  ASSERT_TRUE(r.Run(&DatabaseListing::OpenDatabase));
  ASSERT_TRUE(r.database.IsOpen());
  // Comparing the whole list also checks that the file is open exactly once.
  EXPECT_EQ(OpenModesOf(dir.PathOf("t.dbf")), std::vector<int>{O_RDONLY});
  // Writing to it is a program error, and the file stays as it was.
  const std::string before = dir.Read("t.dbf");
  // Called directly rather than through the rig's Run, so that the error reaches the test as an
  // exception.
  EXPECT_THROW(r.rig.machine.WriteBlock(kDatabaseChannel, 1, Block{}), RuntimeError);
  // Closing comes before the comparison, so that a write still held in a buffer would have reached
  // the file by then.
  r.rig.machine.CloseAll();
  EXPECT_EQ(dir.Read("t.dbf"), before);
}

TEST(Listing, ADatabaseOnAReadOnlyMountIsListed) {
  // A read-only bind mount of the test's folder, in a mount namespace of a child process of its
  // own (root may write any file, but no one writes to a read-only mount).
  TempDir dir;
  dir.Write("t.dbf", SmallDatabase(2));
  // The child reports by exit status: 0 listed, 1 not listed, 77 no mount possible here, 78 mount
  // still writable. It leaves with _exit, which runs no destructors, because its copy of dir would
  // otherwise delete the folder the parent still uses.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* folder = dir.path().c_str();
    // The order matters. A mount namespace of its own comes first, then all mounts are made
    // private so that nothing spreads to the rest of the system. The folder is bound to itself to
    // become a mount, and a second call makes it read-only, since the kernel ignores that flag on
    // the first bind.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      ::_exit(77);
    }
    // EROFS proves that the mount refuses the write. Another error, such as missing permission on
    // the folder, would not test what is meant here.
    if (::access(folder, W_OK) == 0 || errno != EROFS) ::_exit(78);
    DbRig r(dir, "t{Enter}{snap list}{Enter}");
    const bool listed =
        r.Run(&DatabaseListing::ListValues) && r.errors.empty() &&
        r.Snap("list").Text(4) == Row(2, false, {"      2.00", "      2.25", "      2.50"});
    ::_exit(listed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to compare, so this must hold before the codes
  // are read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no read-only bind mount can be made here";
  ASSERT_NE(WEXITSTATUS(status), 78) << "the mount was not read-only";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the database on the read-only mount was not listed";
}

// An answer to the question for the first column, with the first and last fields expected on the
// screen.
struct WideCase {
  std::string answer;
  int first;  // 0: the listing ends
  int last;
};

class ListingWide : public testing::TestWithParam<WideCase> {};

TEST_P(ListingWide, AsksForTheFirstColumn) {
  const WideCase& c = GetParam();
  TempDir dir;
  // The record number and deletion mark take 6 columns and each field 31, so two fields need 68 of
  // the 80 columns and three would need 99. At most two are listed, counted from the chosen one.
  dir.Write("w.dbf", SmallDatabase(1, {30, 30, 30}));
  DbRig r(dir, "w{Enter}{snap ask}" + c.answer + "{Enter}{snap list}{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  const Snapshot& ask = r.Snap("ask");
  // The number shown is that of the fields, although the text says records: this table has three
  // fields and one record.
  EXPECT_EQ(ask.Text(2), Padded("Record too long for screen, there are  3  records,"));
  EXPECT_EQ(ask.Text(3), Padded("which record should be first column listed?"));
  // The listing ended at the question, so the keys after it were not read and the second snapshot
  // was not taken.
  if (c.first == 0) {
    EXPECT_FALSE(r.HasSnap("list")) << "nothing listed for " << c.answer;
    return;
  }
  EXPECT_EQ(r.listing.FirstColumn(), c.first);
  EXPECT_EQ(r.listing.LastColumn(), c.last);
  std::vector<std::pair<std::string, int>> listed;
  for (int f = c.first; f <= c.last; ++f) listed.emplace_back("F" + std::to_string(f), 30);
  EXPECT_EQ(r.Snap("list").Text(1), Heading(listed));
}

// An empty answer means the first field, and 2.5 goes to the even neighbour 2. From field 3 there
// is nothing further to add. Numbers outside 1 to 3 and text end the listing.
INSTANTIATE_TEST_SUITE_P(Answers, ListingWide,
                         testing::Values(WideCase{"", 1, 2}, WideCase{"2", 2, 3},
                                         WideCase{"2.5", 2, 3}, WideCase{"3", 3, 3},
                                         WideCase{"0", 0, 0}, WideCase{"4", 0, 0},
                                         WideCase{"two", 0, 0}));

TEST(Listing, DatesCharactersDeletedRecordsAndNumbers) {
  std::string bytes(32, '\0');
  bytes[0] = 3;
  bytes[4] = 2;
  bytes[8] = static_cast<char>(129);  // H = 32 x 3 + 33
  // The record length: the deletion mark plus fields of 7, 8 and 8 make 24, so each record string
  // below must be exactly that long.
  bytes[10] = 24;
  // One 32-byte field entry: the name at the start, padded with zeros, the type in byte 11, the
  // width in byte 16 and the decimals in byte 17.
  auto descriptor = [](const std::string& name, char type, int width, int decimals) {
    std::string d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = static_cast<char>(width);
    d[17] = static_cast<char>(decimals);
    return d;
  };
  bytes += descriptor("NAME", 'C', 7, 0) + descriptor("BORN", 'D', 8, 0) +
           descriptor("AMOUNT", 'N', 8, 3);
  bytes += "\x0D";
  bytes += " ALPHA  1991031512.345  ";
  bytes += "*BETA   19991231   -7.25";
  bytes += "\x1A";
  TempDir dir;
  dir.Write("d.dbf", bytes);
  DbRig r(dir, "d.dbf{Enter}{snap list}{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  const Snapshot& list = r.Snap("list");
  EXPECT_EQ(list.Text(1), Padded("RECNO  NAME    BORN     AMOUNT"));
  EXPECT_EQ(list.Text(2), Heading({{"", 7}, {"", 8}, {"", 8}}, true));
  // The date is stored as year, month, day and shown as month, day, year with two digits. The
  // number is left-aligned in the file but listed right-aligned; the next record also gains a
  // zero, from -7.25 to -7.250, to reach the field's three decimals.
  EXPECT_EQ(list.Text(3), Row(1, false, {"ALPHA  ", "03/15/91", "  12.345"}));
  EXPECT_EQ(list.Text(4), Row(2, true, {"BETA   ", "12/31/99", "  -7.250"}));
  EXPECT_EQ(list.Text(5), Padded("Press Enter"));
}

// A database of other writers' numeric texts: fields A and B of width 10 with 2 decimals, one
// record per pair of texts.
std::string DatabaseOfTexts(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string bytes(32, '\0');
  bytes[0] = 3;
  // The count goes into a single byte, so the helper is good for at most 255 records.
  bytes[4] = static_cast<char>(records.size());
  bytes[8] = 32 * 2 + 33;
  bytes[10] = 21;
  for (const char* name : {"A", "B"}) {
    std::string d(32, '\0');
    d[0] = name[0];
    d[11] = 'N';
    d[16] = 10;
    d[17] = 2;
    bytes += d;
  }
  bytes += "\x0D";
  for (const auto& [a, b] : records) {
    std::string record = " " + a;
    // The first text must not be longer than 10 characters: the subtraction is unsigned and would
    // wrap round to a huge count of blanks.
    record.append(10 - a.size(), ' ').append(b);
    record.resize(21, ' ');
    bytes += record;
  }
  return bytes;
}

TEST(Listing, ValuesTooWideForTheirColumnsKeepThePageInPlace) {
  std::vector<std::pair<std::string, std::string>> records;
  for (int r = 1; r <= 20; ++r) records.emplace_back(std::to_string(r), "0.5");
  records[4] = {"1e30", "-1e30"};  // in full, 35 and 36 characters
  records[6] = {"INF", "-inf"};
  records[7] = {"NAN", "1e39"};
  // With two decimals these would need 11 characters in a column of 10. The listing falls back to
  // a shorter form marked with %. That 99999999 keeps all its digits also shows that it did not
  // pass through single precision, which would give 100000000.
  records[9] = {"12345678.9", "99999999"};
  TempDir dir;
  dir.Write("w.dbf", DatabaseOfTexts(records));
  DbRig r(dir, "w{Enter}{snap page}q{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  const Snapshot& page = r.Snap("page");
  EXPECT_EQ(page.Text(1), Heading({{"A", 10}, {"B", 10}}));
  EXPECT_EQ(page.Text(2), Heading({{"", 10}, {"", 10}}, true));
  EXPECT_EQ(page.Text(3), Row(1, false, {"      1.00", "      0.50"}));
  EXPECT_EQ(page.Text(7), Row(5, false, {"    %1E+30", "   %-1E+30"}));
  EXPECT_EQ(page.Text(9), Row(7, false, {"      %INF", "     %-INF"}));
  EXPECT_EQ(page.Text(10), Row(8, false, {"      %NaN", "    %1E+39"}));
  EXPECT_EQ(page.Text(12), Row(10, false, {" %12345679", " %99999999"}));
  // Record 20 on row 22 and the prompt on row 23 show that no earlier row ran over the right edge
  // and pushed the page down.
  EXPECT_EQ(page.Text(22), Row(20, false, {"     20.00", "      0.50"}));
  EXPECT_EQ(page.Text(23), Padded("Press Enter to continue or Q to quit listing:"));
}

TEST(Listing, FortyRecordsInPages) {
  TempDir dir;
  dir.Write("p.dbf", SmallDatabase(40, {10}));
  // A page has 20 records. The prompt follows record 40 too, although nothing is left, so a third
  // screen appears with just the headings and the closing line. Any answer but Q, such as x, goes
  // on.
  DbRig r(dir, "p{Enter}{snap page1}{Enter}{snap page2}x{Enter}{snap last}{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  const Snapshot& page1 = r.Snap("page1");
  EXPECT_EQ(page1.Text(3), Row(1, false, {"      1.00"}));
  EXPECT_EQ(page1.Text(22), Row(20, false, {"     20.00"}));
  EXPECT_EQ(page1.Text(23), Padded("Press Enter to continue or Q to quit listing:"));
  const Snapshot& page2 = r.Snap("page2");
  EXPECT_EQ(page2.Text(1), Padded("RECNO  F1"));
  EXPECT_EQ(page2.Text(3), Row(21, false, {"     21.00"}));
  EXPECT_EQ(page2.Text(22), Row(40, false, {"     40.00"}));
  EXPECT_EQ(page2.Text(23), Padded("Press Enter to continue or Q to quit listing:"));
  const Snapshot& last = r.Snap("last");
  EXPECT_EQ(last.Text(1), Padded("RECNO  F1"));
  EXPECT_EQ(last.Text(3), Padded("Press Enter"));
}

TEST(Listing, QuitAtThePagePromptAndEmptyDatabase) {
  TempDir dir;
  dir.Write("p.dbf", SmallDatabase(25, {10}));
  dir.Write("e.dbf", SmallDatabase(0, {10}));
  {
    // The script ends with Q, so a listing that went on to the second page would find no key for
    // its closing question.
    DbRig r(dir, "p{Enter}Q{Enter}");
    EXPECT_TRUE(r.Run(&DatabaseListing::ListValues));
  }
  {
    DbRig r(dir, "e{Enter}{snap list}{Enter}");
    ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
    EXPECT_EQ(r.Snap("list").Text(3), Padded("Press Enter"));
  }
}

TEST(Listing, CountBeyondTheEndStopsAtTheEndOfTheFile) {
  std::string bytes = SmallDatabase(2, {10});
  // Claims 50 records in the header while the data holds two.
  bytes[4] = 50;
  TempDir dir;
  // Cut right after the second record, at 65 + 2 x 11 = 87 bytes, which removes the zeros that
  // fill the last block.
  dir.Write("c.dbf", bytes.substr(0, 65 + 22));
  DbRig r(dir, "c{Enter}{snap list}{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  EXPECT_EQ(r.Snap("list").Text(4), Row(2, false, {"      2.00"}));
  EXPECT_EQ(r.Snap("list").Text(5), Padded("Press Enter"));
}

TEST(Listing, FieldWithoutRoomForItsDecimalsIsReportedOnce) {
  std::string bytes = SmallDatabase(30, {10});
  // Byte 17 of the first field entry, which begins at 32, holds its decimals. Ten digits after the
  // point leave no room in the width for the point itself.
  bytes[32 + 17] = 10;  // 10 decimals in a field of width 10
  TempDir dir;
  dir.Write("b.dbf", bytes);
  DbRig r(dir, "b{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  // The table has 30 records with the same fault, but the first one ends the listing, so there is
  // one report and no closing key to wait for.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].code, kIllegalFunctionCall);
  EXPECT_EQ(r.errors[0].reference, 4400);
}

TEST(Listing, FortyThousandRecordsOfAnotherWriterCounted) {
  const std::string path = LV_SOURCE_DIR "/tests/fixtures/dbf/big-count.dbf";
  // The path goes in whole as the typed answer, so the fixture is used where it lies and the
  // temporary folder stays empty.
  ASSERT_TRUE(fs::exists(path)) << path;
  TempDir dir;
  DbRig r(dir, "{snap ask}" + path + "{Enter}{snap page1}q{Enter}");
  ASSERT_TRUE(r.Run(&DatabaseListing::ListValues));
  // 40000 is above 32767, so a count read as a signed 16-bit number would come out negative.
  EXPECT_EQ(r.database.Info().RecordCount, 40000u);
  EXPECT_EQ(r.Snap("page1").Text(3), Row(1, false, {"     1"}));
  EXPECT_EQ(r.Snap("page1").Text(22), Row(20, false, {"    20"}));
}

}  // namespace
}  // namespace lv::db
