// Tables of the dBASE family, each written here (byte by byte, or by python3-dbf), listed by our
// reader and read by Debian's python3-dbfread from the same bytes: the same fields, the same
// records, the same values. Each test is skipped, with a message, when a tool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbf_format.h"
#include "db/listing_layout.h"
#include "db/memo_file.h"
#include "platform/numbers.h"
#include "tests/db/memory_file.h"
#include "tests/db/table_bytes.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace lv::db {
namespace {

using test::CommandOutput;
using test::TempDir;
using namespace test_tables;

// The answer is the exit status of a one-line import under /usr/bin/python3, so another
// interpreter on the PATH has no say. The name is pasted into a quoted shell word and must be a
// plain module name.
bool PythonHas(const std::string& module) {
  return CommandOutput("/usr/bin/python3 -c 'import " + module + "' 2>/dev/null").has_value();
}

// One line per field ("name-in-screen-hex type"), a line "--", then one line per record, its
// cells separated by tabs: "None" for no value; numbers with the field's decimals, rounded in
// decimal from what dbfread read; texts and memos in screen codes (code page 437, 0xFE where it
// has no glyph) as hex, memos with each line end a blank. Deleted records are left out, as
// dbfread leaves them. Visual FoxPro's binary numbers as the numbers (currency with 4 decimals, a
// double with its decimals), its dates and times as MM/DD/YY HH:MM:SS, its NULL bits (which
// FoxPro hides and dbfread gives as bytes) as no value.
const char* const kDbfreadScript = R"(
import sys, dbfread
from decimal import Decimal
# The glyphs the PC shows for codes 1..31 and 127, which Python's cp437 takes for controls.
GLYPHS = {ch: i + 1 for i, ch in enumerate(
    '\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b'
    '\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190'
    '\u221f\u2194\u25b2\u25bc')}
GLYPHS['\u2302'] = 127
def screen(text):
    out = b''
    for ch in text:
        if ch in GLYPHS:
            out += bytes([GLYPHS[ch]])
            continue
        try:
            out += ch.encode('cp437') if ord(ch) >= 32 else b' '
        except UnicodeEncodeError:
            out += b'\xfe'
    return out.hex()
def decimal(v, places):
    q = Decimal(repr(float(v))).quantize(Decimal(1).scaleb(-places))
    return format(q, 'f').lstrip('-') if q == 0 else format(q, 'f')
t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)
vfp = t.header.dbversion in (0x30, 0x31, 0x32)
for f in t.fields:
    print(screen(f.name), f.type)
print('--')
for r in t:
    cells = []
    for f in t.fields:
        v = r[f.name]
        if v is None:
            cells.append('None')
        elif f.type in 'NF':
            cells.append(decimal(v, f.decimal_count))
        elif vfp and f.type == '0':
            cells.append('None')
        elif vfp and f.type in 'I+':
            cells.append(str(v))
        elif vfp and f.type == 'Y':
            cells.append(format(v.quantize(Decimal('0.0001')), 'f'))
        elif vfp and f.type in 'BO':
            cells.append(decimal(v, min(f.decimal_count, 18)))
        elif vfp and f.type in 'T@':
            cells.append(v.strftime('%m/%d/%y %H:%M:%S'))
        elif f.type == 'M':
            cells.append(screen(v.replace('\r\n', ' ')))
        else:
            cells.append(screen(v.rstrip(' ')))
    print('\t'.join(cells))
)";

// Lower case digits match what Python's hex() prints in the script. The loop variable is unsigned
// so that bytes from 0x80 up index the table correctly: 0xF6 gives 15 and 6, "f6", where a signed
// char would give a negative index.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses Hex. An odd digit at the end is dropped, and std::stoi throws on a pair that does not
// start with a hex digit, so the word "None" must be sorted out before the call.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// The common form both readers are brought to, so that two tables can be compared with plain
// vector equality. The cells of a record stand in the order of the fields.
struct Reading {
  std::vector<std::string> fields;  // "hex-name type"
  std::vector<std::vector<std::string>> records;
};

// Runs the script on the table at path and parses what it prints. No value means that the command
// gave no output to use, which is different from a table without records. The paths go into the
// command unquoted, so they must hold no blanks.
std::optional<Reading> Dbfread(const TempDir& dir, const std::string& path) {
  dir.Write("read.py", kDbfreadScript);
  std::optional<std::string> out =
      CommandOutput("/usr/bin/python3 " + dir.PathOf("read.py") + " " + path);
  if (!out) return std::nullopt;
  Reading reading;
  std::istringstream in(*out);
  std::string line;
  while (std::getline(in, line) && line != "--") reading.fields.push_back(line);
  // An empty line counts here: a table with one blank text field prints such a line for its
  // record, which becomes a record with one empty cell.
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    // Each tab closes a cell, and two tabs in a row give an empty one: "31", tab, tab, "None"
    // becomes three cells, the middle one empty.
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
      cells.push_back(line.substr(from, tab - from));
    }
    // The last cell has no tab after it, so the loop leaves it for this line.
    cells.push_back(line.substr(from));
    reading.records.push_back(cells);
  }
  return reading;
}

// Takes blanks off both ends; other white space stays. A text of blanks is handled first, because
// substr would throw if it were given npos as its start.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Our listing's cells in dbfread's terms. A memo cell is compared through what the column
// shows of dbfread's text.
Reading Ours(const std::string& table, const std::string* memo_bytes, MemoFormat format,
             const Reading& theirs) {
  MemoryBlocks blocks(table);
  Reading reading;
  std::optional<HeaderReading> header = ReadDatabaseHeader(blocks.file);
  // The empty reading has no fields, so a header we cannot read shows up as a failed comparison
  // with dbfread's field list.
  if (!header) return reading;
  CompleteLayout(header->info, header->fields);
  // Both are declared outside the branch because the record loop below still reads through them.
  // Without memo bytes they stay empty and the memo cells are listed with a null memo file.
  std::optional<MemoryBlocks> memo_blocks;
  std::optional<MemoFile> memo;
  if (memo_bytes) {
    memo_blocks.emplace(*memo_bytes);
    memo.emplace(memo_blocks->file, format);
  }
  for (const FieldInfo& field : header->fields) {
    // The script prints its names in screen codes, so the comparison holds only if the header
    // reader has already turned the name from the table's code page into screen codes.
    reading.fields.push_back(Hex(field.Name) + " " + field.Type);
  }
  // Index of the current record among those not deleted, which is how dbfread's records are
  // numbered. With record 2 of 3 deleted, record 3 is compared with theirs.records[1], so the
  // count must not move for a deleted record.
  std::size_t live = 0;
  for (std::uint64_t r = 1; r <= header->info.RecordCount; ++r) {
    const std::optional<RecordText> record = ReadRecordText(blocks.file, header->info, r);
    // A record that cannot be read ends the listing. The reading then has fewer records than the
    // header promises, and the comparison of the whole lists tells.
    if (!record) break;
    if (record->DeletedFlag) continue;
    std::vector<std::string> cells;
    for (std::size_t f = 0; f < header->fields.size(); ++f) {
      const FieldInfo& field = header->fields[f];
      const std::string text = FieldValue(*record, field);
      if (IsMemoField(field)) {
        const std::string listed =
            ListedMemoField(field, text, header->info, memo ? &*memo : nullptr);
        // What the column shows of dbfread's text must be what we show.
        std::string expected;
        // "None" has to be kept from Unhex, which would throw on it. The expected text then stays
        // empty and the column must be all blanks.
        if (live < theirs.records.size() && f < theirs.records[live].size() &&
            theirs.records[live][f] != "None") {
          expected = Unhex(theirs.records[live][f]);
        }
        // Their full text is cut by the listing's own rule and padded to the field's width, since
        // our cell comes padded: "short" in a column of 10 is compared as "short" and five blanks.
        std::string column = CutToColumn(expected, static_cast<std::size_t>(field.Width));
        column.resize(static_cast<std::size_t>(field.Width), ' ');
        // Where the columns agree, dbfread's own cell is taken over, because its full text could
        // not equal our cut one. Otherwise the cell becomes "memo " and our column in hex, which
        // can match no hex text, so the failure message shows what we listed.
        const bool same = listed == column;
        cells.push_back(same ? (theirs.records[live][f]) : "memo " + Hex(listed));
        continue;
      }
      // Leading blanks go too, while the script strips texts on the right only. A test text that
      // begins with a blank would therefore differ between the two readings.
      const std::string listed = Trimmed(ListedFieldText(field, text, header->info.Page));
      // These cells are compared as plain text, dates and times of the binary fields among them,
      // and an empty one stands for no value. Other types are compared as hex.
      if (field.Type == "N" || field.Type == "F" || field.Binary) {
        std::string number = listed;
        // Python writes a digit before the point where our listing may leave it out: ".50" becomes
        // "0.50", and on the next line "-.50" becomes "-0.50".
        if (number.starts_with('.')) number.insert(0, "0");
        if (number.starts_with("-.")) number.insert(1, "0");
        cells.push_back(number.empty() ? "None" : number);
      } else {
        cells.push_back(Hex(listed));
      }
    }
    reading.records.push_back(cells);
    ++live;
  }
  return reading;
}

// The table goes to disk for dbfread, while our reader takes the same bytes from memory. A memo
// must be handed over here and also be written beside the table by the caller; without one, the
// format has no effect. A records value other than 0 also checks the count, which catches both
// readers stopping early at the same place. The ASSERT leaves this helper only, so the calling
// test goes on.
void ExpectSameAsDbfread(const TempDir& dir, const std::string& name, const std::string& table,
                         const std::string* memo = nullptr, MemoFormat format = MemoFormat::kDbase3,
                         std::size_t records = 0) {
  const std::string path = dir.PathOf(name);
  dir.Write(name, table);
  const std::optional<Reading> theirs = Dbfread(dir, path);
  ASSERT_TRUE(theirs) << name << ": dbfread could not read it";
  const Reading ours = Ours(table, memo, format, *theirs);
  EXPECT_EQ(ours.fields, theirs->fields) << name;
  EXPECT_EQ(ours.records, theirs->records) << name;
  if (records != 0) {
    EXPECT_EQ(ours.records.size(), records) << name;
  }
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would run on.
#define REQUIRE_DBFREAD() \
  if (!PythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed: test skipped"

TEST(FamilyInterop, NumbersWithoutDigitsAndDigitsOfTheirOwn) {
  REQUIRE_DBFREAD();
  TempDir dir;
  // Blanks and asterisks must both come out as no value. The rest tests rounding to the field's
  // decimals: 12.675 with two gives 12.68, 0.0000000000001 with eleven gives zero, and "-0" loses
  // its sign.
  ExpectSameAsDbfread(dir, "numbers.dbf",
                      Table(3, {{"A", 'N', 10, 2}, {"B", 'N', 20, 11}, {"C", 'F', 5, 0}},
                            {"           " + std::string(" 51283072.0309000000") + "    1",
                             " **********" + std::string("**") + std::string(18, '*') + "*****",
                             "      -7.25" + std::string("     0.0000000000001") + "   -0",
                             "     12.675" + std::string("   -1.00000000000005") + "     "},
                            1 + 10 + 20 + 5),
                      nullptr, MemoFormat::kDbase3, 4);
}

// shapelib writes a missing number as "*"s; its language driver byte is 0x57 (cp1252).
TEST(FamilyInterop, MissingNumbersAsShapelibWritesThem) {
  REQUIRE_DBFREAD();
  if (!CommandOutput("command -v dbfcreate >/dev/null 2>&1 && command -v dbfadd >/dev/null 2>&1")) {
    GTEST_SKIP() << "shapelib's dbfcreate and dbfadd are not installed: test skipped";
  }
  TempDir dir;
  const std::string path = dir.PathOf("shp.dbf");
  // The commands are chained with &&, so one that fails fails the assertion. The o with umlaut is
  // passed as two UTF-8 bytes, which a single-byte code page shows as two characters; both readers
  // must do the same.
  ASSERT_TRUE(CommandOutput("dbfcreate " + path +
                            " -s NAME 12 -n AMOUNT 10 2 -n COUNT 5 0 && dbfadd " + path +
                            " ALPHA 12.5 3 && dbfadd " + path + " 'K\xC3\xB6ln' '' '' && dbfadd " +
                            path + " GAMMA -0.5 ''"));
  ExpectSameAsDbfread(dir, "shp-copy.dbf", test::ReadFile(path), nullptr, MemoFormat::kDbase3, 3);
}

TEST(FamilyInterop, CodePagesOfTheLanguageDriver) {
  REQUIRE_DBFREAD();
  TempDir dir;
  struct Case {
    std::uint8_t driver;
    std::string name;
    std::string text;
  };
  // The first name is split into two literals because E is a hex digit: written as one, the escape
  // would run on and take it in.
  const std::vector<Case> cases = {
      {0x57,
       "STRA\xDF"
       "E",
       "Tempelhof-Sch\xF6neberg"},
      {0x03, "ORT", "R\xEDo Negro \x80 \x9C"},
      {0x02, "ORT", "Sch\x94n \xD0 \xB5"},
      {0x64, "M\xD2STO", "\xA7\xE6\xE7\xF9 Plze\xE4"},
      {0x65, "\x83\x8E\x90", "\xA0\xAE\xE1\xE1\xA8\xEF"},
      {0xC8, "MESTO", "\x8A\xE8\xBE"},
      {0xC9, "\xC8\xCC\xDF", "\xCC\xEE\xF1\xEA\xE2\xE0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Padded to the field's 24 bytes, which with the deletion flag makes the record length of 25
    // given below.
    std::string text = c.text;
    text.resize(24, ' ');
    ExpectSameAsDbfread(dir, "page" + std::to_string(n++) + ".dbf",
                        Table(3, {{c.name, 'C', 24, 0}}, {" " + text}, 25, c.driver), nullptr,
                        MemoFormat::kDbase3, 1);
  }
}

TEST(FamilyInterop, VersionsTerminatorsBacklinkAndManyFields) {
  REQUIRE_DBFREAD();
  TempDir dir;
  for (int version : {0x03, 0x04, 0x05, 0x30, 0x31, 0x43, 0x83, 0x8B, 0xF5, 0xFB}) {
    for (char terminator : {'\x0D', '\x0A'}) {
      // The Visual FoxPro versions have 263 more bytes between the end of the field list and the
      // first record. A reader that reckons the start of the data from the field count alone would
      // miss the records.
      const int gap = IsVisualFoxPro(static_cast<std::uint8_t>(version)) ? 263 : 0;
      ExpectSameAsDbfread(
          dir, "v" + std::to_string(version) + "_" + std::to_string(int{terminator}) + ".dbf",
          Table(version, {{"NAME", 'C', 5, 0}, {"N", 'N', 3, 0}}, {" ALPHA  1", " BETA   2"}, 9, 0,
                terminator, gap),
          nullptr, MemoFormat::kDbase3, 2);
    }
  }
  // 282 fields, as R's write.dbf writes a wide data set.
  std::vector<FieldSpec> fields;
  std::string record = " ";
  for (int i = 1; i <= 282; ++i) {
    fields.push_back({"V" + std::to_string(i), 'N', 4, 0});
    // Right-aligns the number in its four places: three blanks before 7, two before 42, one before
    // 282. Each record is thus 1 + 4 x 282 = 1129 bytes long.
    record += std::string(i < 10 ? 3 : i < 100 ? 2 : 1, ' ') + std::to_string(i);
  }
  ExpectSameAsDbfread(dir, "wide.dbf", Table(3, fields, {record, record}, 1 + 4 * 282), nullptr,
                      MemoFormat::kDbase3, 2);
}

TEST(FamilyInterop, LongCharacterWidths) {
  REQUIRE_DBFREAD();
  TempDir dir;
  // 11 + 280 + 9 = 300 characters, more than one width byte can hold. The field below stores 300 %
  // 256 = 44 as its width and 300 / 256 = 1 in its decimals byte; a reader that ignores the latter
  // would cut the text at 44.
  std::string wide = "begins here" + std::string(280, '.') + "ends here";
  ExpectSameAsDbfread(dir, "long.dbf",
                      Table(3, {{"ID", 'N', 2, 0}, {"TEXT", 'C', 300 % 256, 300 / 256}},
                            {"  1" + wide, "  2" + std::string(300, ' ')}, 303),
                      nullptr, MemoFormat::kDbase3, 2);
}

TEST(FamilyInterop, DbaseFourMemoFile) {
  REQUIRE_DBFREAD();
  TempDir dir;
  // The first block is the file's header and holds the number of the next free block. The two
  // memos fill blocks 1 and 2, the numbers the records below refer to, so the next one is 3.
  std::string memo = Le32(3);
  memo.resize(512, '\0');
  for (const std::string& text : {std::string("a memo of dBASE IV"), std::string("K\xF6ln")}) {
    // The length 4 is given because the last byte is zero, where a plain literal would end early.
    // The length that follows counts the block's 8-byte head too: 18 characters of text are stored
    // as 26. The two 0x1F bytes are outside that count.
    std::string block = std::string("\xFF\xFF\x08\x00", 4) +
                        Le32(8 + static_cast<std::uint32_t>(text.size())) + text + "\x1F\x1F";
    block.resize(512, '\0');
    memo += block;
  }
  // dbfread looks for the memo file under the table's name, so it has to be there before the table
  // is read.
  dir.Write("four.dbt", memo);
  ExpectSameAsDbfread(
      dir, "four.dbf",
      Table(0x8B, {{"NOTE", 'M', 10, 0}}, {"          1", "          2", "           "}, 11, 0x57),
      &memo, MemoFormat::kDbase4, 3);
}

// Tables with memo files as python3-dbf writes them: dBASE III, FoxPro, Visual FoxPro and Clipper
// (whose C(300) keeps the width's high byte in the decimals byte).
TEST(FamilyInterop, MemoFilesOfPythonDbf) {
  REQUIRE_DBFREAD();
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf is not installed: test skipped";
  TempDir dir;
  // The texts cover a line end, which both sides show as one blank, an empty memo, one shorter
  // than ten characters and one of exactly ten. The None amount must be read as no value.
  dir.Write("write.py", R"(
import sys, dbf
kind = sys.argv[1]
width = 300 if kind == 'clp' else 12
t = dbf.Table(sys.argv[2], 'NAME C(%d); AMOUNT N(10,2); NOTE M' % width, dbf_type=kind,
              codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('K\xf6ln', 12.5, 'first memo\r\nsecond line'))
t.append(('R\xedo', None, ''))
t.append(('x', -7.25, 'short'))
t.append(('y', 1, 'exactly 10'))
t.close()
)");
  for (const std::string& kind :
       {std::string("db3"), std::string("fp"), std::string("vfp"), std::string("clp")}) {
    const std::string path = dir.PathOf(kind + ".dbf");
    ASSERT_TRUE(
        CommandOutput("/usr/bin/python3 " + dir.PathOf("write.py") + " " + kind + " " + path));
    // Both FoxPro kinds keep their memos in an .fpt file, the other two in a .dbt file that is
    // read as dBASE III, Clipper's included.
    const bool foxpro = kind == "fp" || kind == "vfp";
    const std::string memo_path = dir.PathOf(foxpro ? kind + ".fpt" : kind + ".dbt");
    const std::string memo = test::ReadFile(memo_path);
    const std::string table = test::ReadFile(path);
    const std::optional<Reading> theirs = Dbfread(dir, path);
    ASSERT_TRUE(theirs) << kind;
    const Reading ours =
        Ours(table, &memo, foxpro ? MemoFormat::kFoxPro : MemoFormat::kDbase3, *theirs);
    EXPECT_EQ(ours.fields, theirs->fields) << kind;
    EXPECT_EQ(ours.records, theirs->records) << kind;
    EXPECT_EQ(ours.records.size(), 4u) << kind;
  }
}

// Low half first; the first cast drops the upper 32 bits on purpose.
std::string Le64(std::uint64_t v) {
  return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

// Copies the bits instead of converting the value, so that -0.0 and infinity keep theirs. Le64
// then fixes the byte order: 0.125 is 0x3FC0000000000000 and ends in the bytes C0 3F.
std::string DoubleBytes(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return Le64(bits);
}

// The day number comes first, then the milliseconds since midnight. They are not checked, so a
// test can write a day 0 or more milliseconds than a day has.
std::string DateTimeBytes(std::uint32_t julian_day, std::uint32_t milliseconds) {
  return Le32(julian_day) + Le32(milliseconds);
}

// Visual FoxPro's binary fields at the edges of their ranges, byte by byte: the extreme
// integers and currencies, a double rounded in decimal to its decimals byte, dates and times of
// the first year, across midnight and with no value, and a varchar.
TEST(FamilyInterop, VisualFoxProBinaryFields) {
  REQUIRE_DBFREAD();
  TempDir dir;
  const std::vector<FieldSpec> fields = {
      {"COUNT", 'I', 4, 0}, {"AMOUNT", 'B', 8, 2}, {"PRICE", 'Y', 8, 4},
      {"WHEN", 'T', 8, 0},  {"STAMP", '@', 8, 0},  {"SERIAL", '+', 4, 0},
      {"RATIO", 'O', 8, 0}, {"LABEL", 'V', 6, 0},  {"_NullFlags", '0', 1, 0}};
  // The dates and times are kept as raw bytes so that a row can also hold a field of blanks, which
  // no pair of numbers would give.
  struct Row {
    std::int32_t count;
    double amount;
    std::int64_t price;
    std::string when;
    std::string stamp;
    std::int32_t serial;
    double ratio;
    std::string label;
  };
  // 0.125 with two decimals is a tie and goes to the even digit, 0.12. The currency -1 means
  // -0.0001. 90000000 milliseconds are 25 hours, so that time falls at 01:00 on the following day,
  // and 3723000 are 01:02:03.
  const std::vector<Row> rows = {
      {2147483647, 0.125, std::numeric_limits<std::int64_t>::max(),
       DateTimeBytes(2451545, 86399999), DateTimeBytes(1721426, 0), 1, 2.5, "first "},
      {std::numeric_limits<std::int32_t>::min(), -1234567.895,
       std::numeric_limits<std::int64_t>::min(), DateTimeBytes(2461100, 90000000),
       std::string(8, ' '), -1, -0.0, "      "},
      {0, 51283072.0309, -1, DateTimeBytes(0, 4), DateTimeBytes(2440588, 3723000), 0, 1e15,
       "K\xF6ln  "},
  };
  std::vector<std::string> records;
  records.reserve(rows.size());
  for (const Row& row : rows) {
    // The casts to unsigned keep the bits, so -1 is written as four bytes 0xFF. The closing zero
    // byte is the null flags field, with no field marked. The widths add up to 55, and with the
    // deletion flag to the 56 passed below.
    records.push_back(" " + Le32(static_cast<std::uint32_t>(row.count)) + DoubleBytes(row.amount) +
                      Le64(static_cast<std::uint64_t>(row.price)) + row.when + row.stamp +
                      Le32(static_cast<std::uint32_t>(row.serial)) + DoubleBytes(row.ratio) +
                      row.label + std::string(1, '\0'));
  }
  ExpectSameAsDbfread(dir, "binary.dbf", Table(0x30, fields, records, 56, 0x03, '\x0D', 263),
                      nullptr, MemoFormat::kFoxPro, 3);
}

// The same types as python3-dbf writes a Visual FoxPro table, NULLs among them.
TEST(FamilyInterop, VisualFoxProBinaryFieldsOfPythonDbf) {
  REQUIRE_DBFREAD();
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf is not installed: test skipped";
  TempDir dir;
  dir.Write("write.py", R"(
import sys, dbf, datetime
t = dbf.Table(sys.argv[1], 'COUNT I; AMOUNT B; PRICE Y; WHEN T; NAME C(8) null; LEFT I null',
              dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append((7, 3.14159, 12.3456, datetime.datetime(2026, 3, 4, 5, 6, 7), 'K\xf6ln', 1))
t.append((-2147483647, -0.5, -5, None, None, None))
t.append((0, 1e10 / 3, 922337203685477, datetime.datetime(1999, 12, 31, 23, 59, 59), '', 0))
t.close()
)");
  const std::string path = dir.PathOf("vfp.dbf");
  ASSERT_TRUE(CommandOutput("/usr/bin/python3 " + dir.PathOf("write.py") + " " + path));
  // The table has no memo field, so its bytes alone make a complete copy under the new name.
  ExpectSameAsDbfread(dir, "vfp-copy.dbf", test::ReadFile(path), nullptr, MemoFormat::kFoxPro, 3);
}

// What no reader gives a value for, and the columns the binary fields take.
TEST(FamilyInterop, VisualFoxProBinaryFieldsWithoutValuesAndTheirColumns) {
  // Binary has to be set by hand here, since no header reader has run to do it; without it the
  // type letter alone would not bring in the binary rules.
  const FieldInfo when{.Name = "WHEN", .Type = "T", .Width = 8, .Binary = true};
  // Day 5373484 is 31 December 9999, the last one shown, and 1721425 is the day before the year 1.
  // Outside that range the cell is blank but keeps its 17 characters, 8 + 1 + 8, so the columns
  // after it stay in line.
  EXPECT_EQ(ListedFieldText(when, DateTimeBytes(5373484 + 1, 0)), std::string(17, ' '));
  EXPECT_EQ(ListedFieldText(when, DateTimeBytes(5373484, 0)), "12/31/99 00:00:00");
  EXPECT_EQ(ListedFieldText(when, DateTimeBytes(1721425, 0)), std::string(17, ' '));
  EXPECT_EQ(ListedFieldText(when, "\x01\x02"), std::string(17, ' '));  // the record ends first
  const FieldInfo amount{.Name = "AMOUNT", .Type = "B", .Width = 8, .Decimals = 2, .Binary = true};
  // 1e300 written out would need some 300 digits. The cell must keep its 20 characters and change
  // to a form that starts with a percent sign, as infinity does.
  EXPECT_EQ(ListedFieldText(amount, DoubleBytes(1e300)).size(), 20u);
  EXPECT_EQ(Trimmed(ListedFieldText(amount, DoubleBytes(1e300))).substr(0, 3), "%1E");
  EXPECT_EQ(ListedFieldText(amount, DoubleBytes(std::numeric_limits<double>::infinity())),
            std::string(16, ' ') + "%INF");
  // The same letters in a table of another version keep the rules of text fields.
  const FieldInfo text_i{.Name = "N", .Type = "I", .Width = 4};
  // Without the binary mark the column is as wide as the field's 4 bytes; the binary integer below
  // takes 11, room for "-2147483648".
  EXPECT_EQ(ListedWidth(text_i), 4);

  FieldTable table(6, {.Name = "N", .Type = "I", .Width = 4, .Binary = true});
  table.push_back({.Name = "T", .Type = "T", .Width = 8, .Binary = true});
  // 5 + 1 + 6 x 12 = 78 characters: the date and time go on the next columns' page.
  const Columns columns = ColumnsFrom(table, 1, kRecordNumberColumn);
  // Fields are counted from 1 here, so 6 is the last integer and the date and time, the seventh
  // field, is left over.
  EXPECT_EQ(columns.last, 6);
  EXPECT_EQ(ColumnWidth(columns, table[0]), 11);
  EXPECT_FALSE(AllFieldsFit(table, kRecordNumberColumn));
}

}  // namespace
}  // namespace lv::db
