// Listing a large table through every page, as a user would with item E, run by the scripted
// runner: 600,000 records of three fields (a name, a number, a date), 30,000 pages. Prints the
// best wall time of a few runs. Not a test: run build/bench/db/listing_bench.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 600000;
constexpr int kPage = 20;
constexpr int kRepeats = 3;

std::string Le(unsigned value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Descriptor(const std::string& name, char type, int width, int decimals) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(width);
  d[17] = static_cast<char>(decimals);
  return d;
}

void WriteTable(const fs::path& path) {
  const int record_length = 1 + 12 + 10 + 8;
  std::string bytes = std::string(1, '\x03') + std::string(3, '\0') + Le(kRecords, 4) +
                      Le(32 * 3 + 33, 2) + Le(record_length, 2) + std::string(20, '\0');
  bytes += Descriptor("NAME", 'C', 12, 0) + Descriptor("AMOUNT", 'N', 10, 2) +
           Descriptor("BORN", 'D', 8, 0) + "\x0D";
  char record[64];
  for (int r = 1; r <= kRecords; ++r) {
    std::snprintf(record, sizeof record, " ROW%-9d%10.2f%04d%02d%02d", r, r * 0.37, 1950 + r % 70,
                  1 + r % 12, 1 + r % 28);
    bytes.append(record, static_cast<std::size_t>(record_length));
  }
  bytes += '\x1A';
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main() {
  const fs::path dir =
      fs::temp_directory_path() / ("lv_listing_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  WriteTable(dir / "BIG.dbf");
  {
    std::ofstream keys(dir / "keys.txt");
    keys << "{Enter}eBIG{Enter}";
    for (int page = 0; page < kRecords / kPage; ++page) keys << "{Enter}";
    keys << "{Enter}{Esc}";
  }
  const std::string command = "cd '" + dir.string() +
                              "' && '" LV_LVSCRIPT
                              "' --keys keys.txt --out out lvsimu >/dev/null 2>&1";
  double best = 1e30;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The runner ends with status 3 when the script's keys run out, after the last page.
    if (status == -1 || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
      std::fprintf(stderr, "lvscript failed (status %d): %s\n", status, command.c_str());
      return 1;
    }
    best = std::min(best, took.count());
  }
  std::printf("listing %d records (%d pages) with lvscript: %.2f s\n", kRecords, kRecords / kPage,
              best);
  fs::remove_all(dir);
  return 0;
}
