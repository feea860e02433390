// Databases: generating data sets (menu item A) and listing a database (menu item E).
#pragma once

#include <cstdint>
#include <string>

#include "db/dbf_format.h"
#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::db {

inline constexpr int kDatabaseChannel = 1;  // the open database, as a block file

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
//   writing a generated database: create, header, records, record count, close
inline constexpr std::int32_t kRefWriteDataSet = 4500;
//   dropping a generated database whose writing failed (own: silent)

// The database the user works on. Name: with path and extension as the selection stores it,
// or the generated name without extension.
struct CurrentDatabaseState {
  std::string Name;
  std::int16_t IsOpen = 0;
};

// The name the selection opens for an answer: ".dbf" appended when it has no "."; the data
// folder put in front when it has no drive or folder part (":", "\" or "/").
std::string CompleteDatabaseName(const std::string& answer, const std::string& data_path);

// The name a generated database gets for an answer (without extension): trailing blanks
// removed, upper case, the data folder in front unless it names a drive, and the extension of
// its last part dropped.
std::string GeneratedDatabaseName(const std::string& answer, const std::string& data_path);

class Databases {
 public:
  Databases(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  void GenerateDataSets();
  void ListValues();

  // The steps of the listing, each usable on its own.
  void SelectDatabase();
  void OpenDatabase();
  void ShowDatabaseSummary();
  void ListHeading();

  CurrentDatabaseState CurrentDatabase;

  // The open database's description (valid while CurrentDatabase.IsOpen is 1).
  FieldTable Fields;
  DatabaseInfo Info;
  // The fields listed: FirstColumn .. LastColumn (from 1) of Fields.
  int FirstColumn = 1;
  int LastColumn = 0;

 private:
  void NoDatabase();
  void DatabaseNotFound();
  int ColumnsFrom(int first) const;

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
};

}  // namespace lv::db
