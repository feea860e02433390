// Menu item E: choosing a database, opening it and reading its header, and listing its values
// on the text screen, 20 records to a page.
#pragma once

#include <cstdint>
#include <string>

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
  int ColumnsFrom(int first) const;

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
  CurrentDatabaseState& database_;
  int first_column_ = 1;
  int last_column_ = 0;
};

}  // namespace lv::db
