// Files written here, read by other programs: Debian's python3-dbfread and shapelib's dbfdump
// find the same record count and the same values as our own reader. Each test is skipped, with
// a message, when its tool is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "db/databases.h"
#include "tests/db/memory_file.h"
#include "tests/support/driver.h"

namespace lv::db {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The command's standard output; nullopt when it could not be run or failed.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// A Python interpreter that has the dbfread module, or "".
std::string PythonWithDbfread() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (Output(std::string(python) + " -c 'import dbfread' 2>/dev/null")) return python;
  }
  return "";
}

bool HaveDbfdump() { return Output("command -v dbfdump >/dev/null 2>&1").has_value(); }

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

Table DbfreadValues(const std::string& python, const std::string& path, std::size_t* count) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "records = list(t)\n"
      "print(len(records))\n"
      "for r in records: print(' '.join(repr(float(v)) for v in r.values()))\n";
  const std::string script_path = path + ".py";
  {
    std::FILE* f = std::fopen(script_path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  std::optional<std::string> out = Output(python + " " + script_path + " " + path);
  if (!out) return {};
  return ParseLines(*out, count);
}

// dbfdump -m: "Record: n" then "NAME: value" lines.
Table DbfdumpValues(const std::string& path, std::size_t* count) {
  std::optional<std::string> out = Output("dbfdump -m " + path);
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

// A data set made through the generation dialogue: normal, uniform and exponential fields.
std::string GeneratedFile(const TempDir& dir) {
  test::Rig rig("3{Enter}{Enter}100,15{Enter}u-5,5{Enter}e250{Enter}interop{Enter}{Enter}",
                dir.path());
  Databases db(rig.machine, rig.toolkit, rig.settings);
  EXPECT_TRUE(rig.Run([&] { db.GenerateDataSets(); }));
  return dir.PathOf("INTEROP.dbf");
}

// A file of the values whose text needs the short exponent form, written like a generated one.
std::string ExtremeFile(const TempDir& dir) {
  const std::vector<float> values = {12345678.0f, -12345678.0f, 98765432.0f,  1.0e7f,
                                     -2.5e6f,     -1234567.0f,  1.234567e-8f, -1.5e-8f,
                                     3.0e38f,     0.01f,        -0.01f,       0.0f};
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
    const Table theirs = DbfreadValues(python, path, &count);
    EXPECT_EQ(count, ours.size()) << path;
    ExpectSameValues(ours, theirs, "dbfread " + path);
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
    Table rounded = ours;
    for (auto& row : rounded) {
      for (double& v : row) v = std::round(v * 100) / 100;
    }
    Table theirs_rounded = theirs;
    for (auto& row : theirs_rounded) {
      for (double& v : row) v = std::round(v * 100) / 100;
    }
    ExpectSameValues(rounded, theirs_rounded, "dbfdump " + path);
  }
}

}  // namespace
}  // namespace lv::db
