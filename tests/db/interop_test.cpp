// Files written here, read by other programs: Debian's python3-dbfread, python3-dbf, shapelib's
// dbfdump, GDAL's ogrinfo and R's foreign find the same record count and the same values as our
// own reader, and those that tell the date of the last update find the day it was written. Each
// test is skipped, with a message, when its tool is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "db/generation.h"
#include "db/listing.h"
#include "db/open_database.h"
#include "tests/db/memory_file.h"
#include "tests/support/command.h"
#include "tests/support/driver.h"

namespace lv::db {
namespace {

namespace fs = std::filesystem;
using test::CommandOutput;
using test::TempDir;

// A Python interpreter that has the module, or "".
std::string PythonWith(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (CommandOutput(std::string(python) + " -c 'import " + module + "' 2>/dev/null"))
      return python;
  }
  return "";
}

std::string PythonWithDbfread() { return PythonWith("dbfread"); }

bool Have(const std::string& tool) {
  return CommandOutput("command -v " + tool + " >/dev/null 2>&1").has_value();
}

bool HaveDbfdump() { return Have("dbfdump"); }

// The day the test files are written (the test date), as the readers print it.
const std::string kWrittenOn = "2026-12-24";

// Writes a script next to the file it reads; returns its path.
std::string WriteScript(const std::string& path, const std::string& extension,
                        const std::string& script) {
  std::string script_path = path + extension;
  std::FILE* f = std::fopen(script_path.c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  return script_path;
}

// Values by record, as our reader finds them.
using Table = std::vector<std::vector<double>>;

Table OurValues(const std::string& path) {
  MemoryBlocks blocks(test::ReadFile(path));
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  if (!reading) return {};
  CompleteLayout(reading->info, reading->fields);
  Table table;
  for (std::uint64_t r = 1; r <= reading->info.RecordCount; ++r) {
    std::optional<RecordText> record = ReadRecordText(blocks.file, reading->info, r);
    if (!record) break;
    std::vector<double> row;
    for (const FieldInfo& field : reading->fields) {
      row.push_back(ReadNumber(FieldValue(*record, field)));
    }
    table.push_back(row);
  }
  return table;
}

// "count" then one line of values per record.
Table ParseLines(const std::string& text, std::size_t* count) {
  std::istringstream in(text);
  in >> *count;
  Table table;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream values(line);
    std::vector<double> row;
    double v = 0;
    while (values >> v) row.push_back(v);
    table.push_back(row);
  }
  return table;
}

Table DbfreadValues(const std::string& python, const std::string& path, std::size_t* count,
                    std::string* date) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "records = list(t)\n"
      "print(t.date.isoformat())\n"
      "print(len(records))\n"
      "for r in records: print(' '.join(repr(float(v)) for v in r.values()))\n";
  std::optional<std::string> out =
      CommandOutput(python + " " + WriteScript(path, ".dbfread.py", script) + " " + path);
  if (!out) return {};
  std::istringstream in(*out);
  std::getline(in, *date);
  return ParseLines(out->substr(date->size() + 1), count);
}

// python3-dbf: the date of the last update, the count, the values.
Table PythonDbfValues(const std::string& python, const std::string& path, std::size_t* count,
                      std::string* date) {
  const std::string script =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1])\n"
      "t.open()\n"
      "print(t.last_update.isoformat())\n"
      "print(len(t))\n"
      "for r in t: print(' '.join(repr(float(v)) for v in r))\n"
      "t.close()\n";
  std::optional<std::string> out =
      CommandOutput(python + " " + WriteScript(path, ".dbf.py", script) + " " + path);
  if (!out) return {};
  std::istringstream in(*out);
  std::getline(in, *date);
  return ParseLines(out->substr(date->size() + 1), count);
}

// ogrinfo -al: "DBF_DATE_LAST_UPDATE=..." among the layer's metadata, then per feature
// "OGRFeature(...):n" and "  NAME (Real) = value" lines.
Table OgrinfoValues(const std::string& path, std::size_t* count, std::string* date) {
  std::optional<std::string> out = CommandOutput("ogrinfo -ro -al -q " + path + " 2>/dev/null");
  if (!out) return {};
  Table table;
  std::istringstream in(*out);
  std::string line;
  const std::string date_key = "DBF_DATE_LAST_UPDATE=";
  while (std::getline(in, line)) {
    if (const std::size_t at = line.find(date_key); at != std::string::npos) {
      *date = line.substr(at + date_key.size());
    } else if (line.rfind("OGRFeature(", 0) == 0) {
      table.emplace_back();
    } else if (const std::size_t equals = line.find(") = "); equals != std::string::npos) {
      if (!table.empty()) table.back().push_back(std::stod(line.substr(equals + 4)));
    }
  }
  *count = table.size();
  return table;
}

// R's foreign::read.dbf: the count, then the values.
Table RForeignValues(const std::string& path, std::size_t* count) {
  const std::string script =
      "suppressMessages(library(foreign))\n"
      "d <- read.dbf(commandArgs(TRUE)[1])\n"
      "cat(nrow(d), '\\n')\n"
      "write.table(format(d, digits = 15), row.names = FALSE, col.names = FALSE, quote = FALSE)\n";
  std::optional<std::string> out =
      CommandOutput("Rscript " + WriteScript(path, ".R", script) + " " + path + " 2>/dev/null");
  if (!out) return {};
  return ParseLines(*out, count);
}

bool HaveRForeign() {
  return Have("Rscript") &&
         CommandOutput("Rscript -e 'library(foreign)' >/dev/null 2>&1").has_value();
}

// dbfdump -m: "Record: n" then "NAME: value" lines.
Table DbfdumpValues(const std::string& path, std::size_t* count) {
  std::optional<std::string> out = CommandOutput("dbfdump -m " + path);
  if (!out) return {};
  Table table;
  std::istringstream in(*out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Record:", 0) == 0) {
      table.emplace_back();
    } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
      if (!table.empty()) table.back().push_back(std::stod(line.substr(colon + 2)));
    }
  }
  *count = table.size();
  return table;
}

void ExpectSameValues(const Table& ours, const Table& theirs, const std::string& tool) {
  ASSERT_EQ(theirs.size(), ours.size()) << tool;
  for (std::size_t r = 0; r < ours.size(); ++r) {
    ASSERT_EQ(theirs[r].size(), ours[r].size()) << tool << ", record " << r + 1;
    for (std::size_t f = 0; f < ours[r].size(); ++f) {
      EXPECT_NEAR(theirs[r][f], ours[r][f], 1e-9 * std::max(1.0, std::fabs(ours[r][f])))
          << tool << ", record " << r + 1 << ", field " << f + 1;
    }
  }
}

// The values rounded to hundredths, as tools that print a field's decimals show them.
Table ToHundredths(Table table) {
  for (auto& row : table) {
    for (double& v : row) v = std::round(v * 100) / 100;
  }
  return table;
}

// A data set made through the generation dialogue: normal, uniform and exponential fields.
std::string GeneratedFile(const TempDir& dir) {
  test::Rig rig("3{Enter}{Enter}100,15{Enter}u-5,5{Enter}e250{Enter}interop{Enter}{Enter}",
                dir.path());
  CurrentDatabaseState database;
  DataSetGenerator generator(rig.machine, rig.toolkit, rig.settings, database);
  EXPECT_TRUE(rig.Run([&] { generator.GenerateDataSets(); }));
  return dir.PathOf("INTEROP.dbf");
}

// A file of the values whose number text is longer than the field (a shorter fixed form, or a
// shorter exponent form), written like a generated one.
std::string ExtremeFile(const TempDir& dir) {
  const std::vector<float> values = {12345678.0f, -12345678.0f, 98765432.0f,  1.0e7f,
                                     -2.5e6f,     -1234567.0f,  1.234567e-8f, -1.5e-8f,
                                     3.0e38f,     0.01f,        -0.01f,       0.0f,
                                     21474836.0f, 123456789.0f, -2.5e9f,      0.0001234567f};
  MemoryBlocks blocks;
  const FieldTable fields = {FieldInfo{.Name = "FIELD1", .Type = "N", .Width = 10, .Decimals = 2},
                             FieldInfo{.Name = "FIELD2", .Type = "N", .Width = 10, .Decimals = 2}};
  const DatabaseInfo info = WriteDatabaseHeader(blocks.file, fields, 0, test::TestDate());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float other = -values[values.size() - 1 - i];
    WriteRecordText(blocks.file, info, static_cast<std::int64_t>(i + 1),
                    " " + FieldText(values[i], 10) + FieldText(other, 10));
  }
  PatchRecordCount(blocks.file, static_cast<std::uint16_t>(values.size()));
  dir.Write("EXTREME.dbf", blocks.Bytes());
  return dir.PathOf("EXTREME.dbf");
}

TEST(Interop, DbfreadReadsWhatWeWrite) {
  const std::string python = PythonWithDbfread();
  if (python.empty()) GTEST_SKIP() << "python3-dbfread is not installed: interop test skipped";
  TempDir dir;
  for (const std::string& path : {GeneratedFile(dir), ExtremeFile(dir)}) {
    const Table ours = OurValues(path);
    ASSERT_FALSE(ours.empty()) << path;
    std::size_t count = 0;
    std::string date;
    const Table theirs = DbfreadValues(python, path, &count, &date);
    EXPECT_EQ(count, ours.size()) << path;
    EXPECT_EQ(date, kWrittenOn) << path;
    ExpectSameValues(ours, theirs, "dbfread " + path);
  }
}

TEST(Interop, PythonDbfReadsWhatWeWrite) {
  const std::string python = PythonWith("dbf");
  if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed: interop test skipped";
  TempDir dir;
  for (const std::string& path : {GeneratedFile(dir), ExtremeFile(dir)}) {
    const Table ours = OurValues(path);
    ASSERT_FALSE(ours.empty()) << path;
    std::size_t count = 0;
    std::string date;
    const Table theirs = PythonDbfValues(python, path, &count, &date);
    EXPECT_EQ(count, ours.size()) << path;
    EXPECT_EQ(date, kWrittenOn) << path << ": the year byte counts from 1900";
    ExpectSameValues(ours, theirs, "python3-dbf " + path);
  }
}

TEST(Interop, GdalReadsWhatWeWrite) {
  if (!Have("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed: interop test skipped";
  TempDir dir;
  for (const std::string& path : {GeneratedFile(dir), ExtremeFile(dir)}) {
    const Table ours = OurValues(path);
    ASSERT_FALSE(ours.empty()) << path;
    std::size_t count = 0;
    std::string date;
    const Table theirs = OgrinfoValues(path, &count, &date);
    EXPECT_EQ(count, ours.size()) << path;
    EXPECT_EQ(date, kWrittenOn) << path << ": the year byte counts from 1900";
    // ogrinfo prints a value below one hundredth with the field's two decimals.
    ExpectSameValues(ToHundredths(ours), ToHundredths(theirs), "ogrinfo " + path);
  }
}

TEST(Interop, RForeignReadsWhatWeWrite) {
  if (!HaveRForeign()) GTEST_SKIP() << "R's foreign is not installed: interop test skipped";
  TempDir dir;
  for (const std::string& path : {GeneratedFile(dir), ExtremeFile(dir)}) {
    const Table ours = OurValues(path);
    ASSERT_FALSE(ours.empty()) << path;
    std::size_t count = 0;
    const Table theirs = RForeignValues(path, &count);
    EXPECT_EQ(count, ours.size()) << path;
    ExpectSameValues(ours, theirs, "R foreign " + path);
  }
}

TEST(Interop, DbfdumpReadsWhatWeWrite) {
  if (!HaveDbfdump()) GTEST_SKIP() << "shapelib's dbfdump is not installed: interop test skipped";
  TempDir dir;
  for (const std::string& path : {GeneratedFile(dir), ExtremeFile(dir)}) {
    const Table ours = OurValues(path);
    ASSERT_FALSE(ours.empty()) << path;
    std::size_t count = 0;
    const Table theirs = DbfdumpValues(path, &count);
    EXPECT_EQ(count, ours.size()) << path;
    // dbfdump prints each number rounded to the field's two decimals.
    ExpectSameValues(ToHundredths(ours), ToHundredths(theirs), "dbfdump " + path);
  }
}

}  // namespace
}  // namespace lv::db
