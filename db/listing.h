// Menu item E: choosing a database, opening it and reading its header, and listing its values
// on the text screen, 20 records to a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/listing_layout.h"
#include "db/memo_file.h"
#include "db/open_database.h"
#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::db {

// Error references of the groups of steps. Each group runs under the installed handler but
// those marked "own", which handle their errors themselves (Machine::Attempt).
//   listing the data folder's database files (own: "No .DBF files found")
inline constexpr std::int32_t kRefListFiles = 4200;
//   testing that the database exists (own: the not-found message)
inline constexpr std::int32_t kRefProbe = 4300;
//   opening the database and reading its header and descriptors
inline constexpr std::int32_t kRefOpen = 4310;
//   closing a database whose opening failed (own: silent)
inline constexpr std::int32_t kRefCloseUnread = 4320;
//   listing the records
inline constexpr std::int32_t kRefListRecords = 4400;
//   opening and reading the memo file beside the database (own: its block numbers listed)
inline constexpr std::int32_t kRefMemo = 4410;

// The memo file beside the database, while the listing lists it.
inline constexpr int kMemoChannel = 2;

// The name the selection opens for an answer: ".dbf" appended when it has no "."; the data
// folder put in front when it has no drive or folder part (":", "\" or "/").
std::string CompleteDatabaseName(const std::string& answer, const std::string& data_path);

class DatabaseListing {
 public:
  DatabaseListing(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings,
                  CurrentDatabaseState& database)
      : machine_(machine), toolkit_(toolkit), settings_(settings), database_(database) {}

  // The activity: select and open a database, show its summary, list its records. The database
  // stays open afterwards, for the next module.
  void ListValues();

  // The steps of the listing, each usable on its own.
  void SelectDatabase();
  void OpenDatabase();
  void ShowDatabaseSummary();
  void ListHeading();

  // The fields listed: FirstColumn .. LastColumn (from 1) of the open database's fields.
  int FirstColumn() const { return first_column_; }
  int LastColumn() const { return last_column_; }

 private:
  void NoDatabase();
  void DatabaseNotFound();
  void TableUnreadable(const std::string& why);
  void SetColumns(int first);
  std::optional<MemoFile> OpenMemoFile();
  std::string ListedRow(std::uint64_t r, const RecordText& record, MemoFile* memo);

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
  CurrentDatabaseState& database_;
  int first_column_ = 1;
  int last_column_ = 0;
  Columns columns_;
  int number_width_ = kRecordNumberColumn;  // the record number column of this listing
};

}  // namespace lv::db
