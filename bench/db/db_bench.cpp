// Writing and reading generated databases: this system's block writer and reader against
// shapelib's DBF API on the same work, in one process run. Prints times and their ratios.
//
//   write:  10 fields x N records, values drawn (normal, uniform, exponential in turn), rounded
//           to two decimals, formatted and written; then the record count and the close.
//   bytes:  the same file's bytes, already formatted, written with one write().
//   blocks: the same records, already formatted, written through the block writer.
//   read:   every record read and every field turned into its number.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/dbf_format.h"
#include "platform/device.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "sim/variates.h"

#ifdef LV_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

namespace fs = std::filesystem;
using lv::db::DatabaseInfo;
using lv::db::FieldInfo;
using lv::db::FieldTable;

// Each field is also 10 characters wide, so a record takes 1 + 10 x 10 = 101 bytes; the literal
// 10s in WriteOurs, WriteShapelib and main are that width, not this count.
constexpr int kFields = 10;
constexpr int kRepeats = 5;

// A device that shows nothing and never has a key: the benchmark reads none.
class NullDevice : public lv::Device {
 public:
  void Wait(std::optional<double>, std::vector<lv::InputEvent>&) override {}
};

// The best of several runs, in seconds.
double Best(const std::function<void()>& work) {
  double best = 1e30;
  // The work is repeated whole, so it must be able to follow itself: each writer starts again from
  // an empty or new file, and a result the caller captures is that of the last run.
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// The remainder of the field's index picks the distribution: fields 0, 3, 6 and 9 are normal, 1, 4
// and 7 uniform, 2, 5 and 8 exponential. The draws come from the machine's seeded generator, so
// writers that are to store the same values must call this in the same order, record by record and
// field by field.
float Draw(lv::Machine& machine, int field) {
  float value = 0;
  switch (field % 3) {
    case 0:
      value = lv::sim::NormalVariate(machine, 10, 2.2f);
      break;
    case 1:
      value = lv::sim::UniformVariate(machine, -50, 5000);
      break;
    default:
      value = lv::sim::ExponentialVariate(machine);
      break;
  }
  // Whole hundredths below 10000 in magnitude are what HundredthsText accepts, so PutFieldText can
  // format them without a general decimal conversion.
  return lv::sim::RoundToDecimals(value, 2);
}

FieldTable Fields() {
  FieldTable fields;
  for (int v = 1; v <= kFields; ++v) {
    fields.push_back(
        FieldInfo{.Name = "FIELD" + std::to_string(v), .Type = "N", .Width = 10, .Decimals = 2});
  }
  return fields;
}

// A fixed date keeps the header bytes the same from run to run. tm_year counts from 1900 and
// tm_mon from 0, so HeaderBlock stores the year as it stands and adds 1 to the month.
std::tm Today() {
  std::tm date{};
  date.tm_year = 126;
  date.tm_mon = 11;
  date.tm_mday = 24;
  return date;
}

// As `replace` says: in place (the blocks against the other writers), or as the program writes
// a data set (made apart, then put in the file's place: beside it, synced, renamed over it).
void WriteOurs(lv::Machine& machine, const std::string& name, int records, bool replace = false) {
  machine.Seed(7);
  const FieldTable fields = Fields();
  if (replace) {
    machine.OpenBlockReplacement(1, name);
  } else {
    machine.OpenBlockFile(1, name);
    // The file may still hold the previous run's records; emptying it makes each run extend the
    // file from nothing.
    machine.Blocks(1).Truncate(0);
  }
  lv::BlockFile& file = machine.Blocks(1);
  // The count is written as 0 and patched after the last record. The returned info places the
  // records: the first at byte 32 x 10 + 33 = 353, the next 101 bytes later.
  const DatabaseInfo info = lv::db::WriteDatabaseHeader(file, fields, 0, Today());
  // Byte 0 stays blank, the flag of a record that is not deleted. The buffer is reused without
  // clearing because PutFieldText blank-fills each field to its full width.
  std::string record(static_cast<std::size_t>(info.RecordLength), ' ');
  for (int r = 1; r <= records; ++r) {
    for (int v = 0; v < kFields; ++v) {
      // Field v starts after the flag byte and v fields of 10: field 0 at byte 1, field 9 at byte
      // 91, ending at byte 100, the record's last.
      lv::db::PutFieldText(Draw(machine, v), 10, record.data() + 1 + 10 * v);
    }
    lv::db::WriteRecordText(file, info, r, record);
  }
  // The header count is patched as 16 bits here, so a run may have at most 65535 records.
  lv::db::PatchRecordCount(file, static_cast<std::uint16_t>(records));
  machine.CloseAll();
}

// The values alone: the part of the write that is the variates' own.
double DrawOnly(lv::Machine& machine, int records) {
  // The same seed and drawing order as WriteOurs give the same values, so this time can be set
  // against that of the full write. Returning the sum gives the draws a result that is used.
  machine.Seed(7);
  double sum = 0;
  for (int r = 0; r < records; ++r) {
    for (int v = 0; v < kFields; ++v) sum += Draw(machine, v);
  }
  return sum;
}

void WriteBlocks(lv::Machine& machine, const std::string& name,
                 const std::vector<std::string>& records) {
  machine.OpenBlockFile(1, name);
  lv::BlockFile& file = machine.Blocks(1);
  file.Truncate(0);
  const DatabaseInfo info = lv::db::WriteDatabaseHeader(file, Fields(), 0, Today());
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Records are numbered from 1 in the file but from 0 in the vector. Each string must be a
    // whole record with its flag byte, since it is copied as it stands.
    lv::db::WriteRecordText(file, info, static_cast<std::int64_t>(r + 1), records[r]);
  }
  lv::db::PatchRecordCount(file, static_cast<std::uint16_t>(records.size()));
  machine.CloseAll();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A short write counts as a failure too, because the time would then not cover the whole file.
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
    std::exit(1);
  }
  ::close(fd);
}

double ReadOurs(lv::Machine& machine, const std::string& name) {
  machine.OpenBlockRead(1, name);
  lv::BlockFile& file = machine.Blocks(1);
  std::optional<lv::db::HeaderReading> reading = lv::db::ReadDatabaseHeader(file);
  if (!reading) std::exit(1);
  // Reading the header does not set where each field starts; this does, and the loop below depends
  // on it. With ten fields of 10 the starts are 1, 11, ... 91.
  lv::db::CompleteLayout(reading->info, reading->fields);
  double sum = 0;
  for (std::uint64_t r = 1; r <= reading->info.RecordCount; ++r) {
    const std::optional<lv::db::RecordText> record = lv::db::ReadRecordText(file, reading->info, r);
    if (!record) break;
    for (const FieldInfo& field : reading->fields) {
      // Start counts from 1 and Text has lost the flag byte, so FIELD2, with Start 11, is the 10
      // characters from index 10.
      sum += lv::ReadNumber(std::string_view(record->Text)
                                .substr(static_cast<std::size_t>(field.Start - 1),
                                        static_cast<std::size_t>(field.Width)));
    }
  }
  machine.CloseAll();
  return sum;
}

#ifdef LV_HAVE_SHAPELIB
void WriteShapelib(lv::Machine& machine, const std::string& path, int records) {
  // Seeded as in WriteOurs, so both files are filled from the same sequence of values.
  machine.Seed(7);
  DBFHandle dbf = DBFCreate(path.c_str());
  for (int v = 1; v <= kFields; ++v) {
    DBFAddField(dbf, ("FIELD" + std::to_string(v)).c_str(), FTDouble, 10, 2);
  }
  // Shapelib numbers records and fields from 0, where this system's records start at 1.
  for (int r = 0; r < records; ++r) {
    for (int v = 0; v < kFields; ++v) DBFWriteDoubleAttribute(dbf, r, v, Draw(machine, v));
  }
  // Closing is part of the timed work, as CloseAll is in WriteOurs: the library writes out its
  // pending record and header here.
  DBFClose(dbf);
}

double ReadShapelib(const std::string& path) {
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  double sum = 0;
  const int records = DBFGetRecordCount(dbf);
  const int fields = DBFGetFieldCount(dbf);
  for (int r = 0; r < records; ++r) {
    for (int f = 0; f < fields; ++f) sum += DBFReadDoubleAttribute(dbf, r, f);
  }
  DBFClose(dbf);
  return sum;
}
#endif

}  // namespace

int main() {
  // The process id keeps the files of two benchmarks running at once apart.
  const fs::path dir = fs::temp_directory_path() / ("lv_db_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  NullDevice device;
  lv::PosixHost host;
  // Bare names such as OURS5000.dbf are opened in this folder; WriteBytes and shapelib bypass the
  // machine and need the full path.
  lv::Machine machine(device, host, {.current_dir = dir.string()});

  for (int records : {5000, 32767}) {
    const std::string ours = "OURS" + std::to_string(records) + ".dbf";
    const double write_ours = Best([&] { WriteOurs(machine, ours, records); });
    const double write_replacing = Best([&] { WriteOurs(machine, ours, records, true); });
    double drawn_sum = 0;
    const double draw_only = Best([&] { drawn_sum = DrawOnly(machine, records); });
    double sum_ours = 0;
    const double read_ours = Best([&] { sum_ours = ReadOurs(machine, ours); });
    rusage usage{};
    // Taken before this pass loads the whole file into memory below. ru_maxrss is a high-water
    // mark, which Linux gives in KiB, hence the division by 1024.
    getrusage(RUSAGE_SELF, &usage);
    const double peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::string file_bytes;
    {
      std::FILE* in = std::fopen((dir / ours).c_str(), "rb");
      char buffer[1 << 16];
      std::size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) file_bytes.append(buffer, n);
      std::fclose(in);
    }
    // A 32-byte header, a 32-byte descriptor for each field, then the terminator byte: 32 + 320 +
    // 1 = 353, the offset WriteDatabaseHeader gives record 1.
    const int header_length = 32 * kFields + 33;
    const int record_length = 1 + 10 * kFields;
    std::vector<std::string> formatted;
    formatted.reserve(static_cast<std::size_t>(records));
    for (int r = 0; r < records; ++r) {
      // Record r, from 0, is cut with its flag byte, ready for WriteBlocks: record 2 starts at 353
      // + 2 x 101 = 555.
      formatted.push_back(file_bytes.substr(
          static_cast<std::size_t>(header_length + r * record_length), record_length));
    }
    const std::string raw_path = (dir / "RAW.dbf").string();
    const double write_bytes = Best([&] { WriteBytes(raw_path, file_bytes); });
    const double write_blocks = Best([&] { WriteBlocks(machine, "BLOCKS.dbf", formatted); });

    std::printf("%d records x %d fields (%zu bytes)\n", records, kFields, file_bytes.size());
    std::printf("  write, drawn+formatted : %8.2f ms\n", write_ours * 1e3);
    std::printf(
        "  the same as generation : %8.2f ms (made apart, then beside the file, synced, renamed)\n",
        write_replacing * 1e3);
    std::printf("  values drawn only      : %8.2f ms (sum %.2f)\n", draw_only * 1e3, drawn_sum);
    std::printf("  write, formatted blocks: %8.2f ms\n", write_blocks * 1e3);
    std::printf("  one write() of bytes   : %8.2f ms\n", write_bytes * 1e3);
    std::printf("  read + numbers         : %8.2f ms\n", read_ours * 1e3);
    std::printf("  peak memory after our write and read: %.1f MiB (goal < 16)\n", peak_mib);
    std::printf("  ratio write drawn / one write()   : %6.2f\n", write_ours / write_bytes);
    std::printf("  ratio write blocks / one write()  : %6.2f (goal <= 4)\n",
                write_blocks / write_bytes);
#ifdef LV_HAVE_SHAPELIB
    const std::string shp_path = (dir / ("SHP" + std::to_string(records) + ".dbf")).string();
    const double write_shp = Best([&] { WriteShapelib(machine, shp_path, records); });
    double sum_shp = 0;
    const double read_shp = Best([&] { sum_shp = ReadShapelib(shp_path); });
    std::printf("  shapelib write         : %8.2f ms\n", write_shp * 1e3);
    std::printf("  shapelib read          : %8.2f ms\n", read_shp * 1e3);
    // Ratios are our time over the other's, so smaller is better: 0.125 means an eighth of
    // shapelib's time.
    std::printf("  ratio write ours / shapelib       : %6.3f (goal <= 0.125)\n",
                write_ours / write_shp);
    std::printf("  ratio values drawn only / shapelib write: %6.3f\n", draw_only / write_shp);
    std::printf("  ratio read ours / shapelib        : %6.3f (goal <= 0.5)\n",
                read_ours / read_shp);
    // Both files come from the same draws, so sums that differ point to a value written or read
    // differently.
    std::printf("  sums of all values: ours %.2f, shapelib %.2f\n", sum_ours, sum_shp);
#else
    std::printf("  shapelib not built in: no comparison\n");
#endif
  }
  fs::remove_all(dir);
  return 0;
}
