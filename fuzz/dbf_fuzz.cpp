// Fuzz target: opening and listing a database made of arbitrary bytes. Each input is served as
// the only file of an in-memory file system; the reader takes its header, then the listing
// activity opens it and pages through it on the headless front end, so the whole path a user's
// file takes is exercised: header and descriptor scan, refusals, record placement, field texts
// and their number formats. The run ends when the key script runs out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "db/dbf_format.h"
#include "db/listing.h"
#include "db/memo_file.h"
#include "db/open_database.h"
#include "platform/frontends/headless/headless.h"
#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace {

constexpr const char* kFileName = "fuzz.dbf";

// A folder that holds one file, the fuzz input.
class OneFileSystem : public lv::FileSystem {
 public:
  explicit OneFileSystem(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<lv::FileHandle> Open(const std::string& host_path, lv::OpenMode) override {
    const std::size_t slash = host_path.find_last_of('/');
    const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    if (name != kFileName) throw lv::RuntimeError(lv::kFileNotFound, "no file " + host_path);
    return std::make_unique<lv::MemoryFile>(bytes_);
  }
  std::vector<lv::DirectoryEntry> List(const std::string&) override {
    return {lv::DirectoryEntry{.name = kFileName, .is_directory = false, .is_executable = false}};
  }

 private:
  std::shared_ptr<std::string> bytes_;
};

void ReadAllRecords(const std::string& input) {
  lv::BlockFile file(std::make_unique<lv::MemoryFile>(std::make_shared<std::string>(input)));
  std::optional<lv::db::HeaderReading> reading = lv::db::ReadDatabaseHeader(file);
  if (!reading) return;
  lv::db::CompleteLayout(reading->info, reading->fields);
  // The same bytes serve as the memo file too: any bytes must read as a memo or as none.
  lv::BlockFile memo_bytes(std::make_unique<lv::MemoryFile>(std::make_shared<std::string>(input)));
  lv::db::MemoFile memo(memo_bytes, input.size() % 2 == 0 ? lv::db::MemoFormat::kFoxPro
                                                          : lv::db::MemoFormat::kDbase4);
  const std::uint64_t limit = std::min<std::uint64_t>(reading->info.RecordCount, 5000);
  for (std::uint64_t r = 1; r <= limit; ++r) {
    std::optional<lv::db::RecordText> record = lv::db::ReadRecordText(file, reading->info, r);
    if (!record) break;
    for (const lv::db::FieldInfo& field : reading->fields) {
      try {
        const std::string text = lv::db::FieldValue(*record, field);
        lv::db::ListedFieldText(field, text, reading->info.Page);
        if (lv::db::IsMemoField(field)) {
          lv::db::ListedMemoField(field, text, reading->info, &memo);
        }
      } catch (const lv::RuntimeError&) {
        // A numeric field without room for its decimals: reported by the listing.
      }
    }
  }
}

void ListThroughTheActivity(const std::string& input) {
  std::string keys = std::string(kFileName) + "{Enter}";
  for (int page = 0; page < 8; ++page) keys += "{Enter}";
  lv::HeadlessDevice front(lv::ParseScript(keys));
  auto bytes = std::make_shared<std::string>(input);
  lv::FilesOnlyHost host(std::make_shared<OneFileSystem>(bytes));
  lv::Machine machine(front, host, {.current_dir = "."});
  lv::ui::Settings settings;
  lv::ui::Toolkit toolkit(machine, settings);
  // As the shell's error report would: the failing group of steps is abandoned.
  machine.handlers().Push([](const lv::RuntimeError&) {});
  lv::db::CurrentDatabaseState database;
  lv::db::DatabaseListing listing(machine, toolkit, settings, database);
  try {
    listing.ListValues();
  } catch (const lv::ScriptEnded&) {
  } catch (const lv::ProgramExit&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  ReadAllRecords(input);
  ListThroughTheActivity(input);
  return 0;
}
