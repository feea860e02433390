// Menu item A: generating a data set of up to ten random variables and up to 5000 records,
// written as a new database that becomes the current database's name.
#pragma once

#include <cstdint>
#include <string>

#include "db/open_database.h"
#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::db {

// Error reference of writing a generated database: create, header, records, record count,
// close. Dropping a database whose writing failed is silent.
inline constexpr std::int32_t kRefWriteDataSet = 4500;

// The name a generated database gets for an answer (without extension): trailing blanks
// removed, upper case, the data folder in front unless it names a drive, and the extension of
// its last part dropped.
std::string GeneratedDatabaseName(const std::string& answer, const std::string& data_path);

class DataSetGenerator {
 public:
  DataSetGenerator(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings,
                   CurrentDatabaseState& database)
      : machine_(machine), toolkit_(toolkit), settings_(settings), database_(database) {}

  // Asks for the variables, the record count and the name, then writes the database. Cancelling
  // any question leaves everything as it was; once the name is given, nothing is open
  // afterwards, whether the writing succeeds or not.
  void GenerateDataSets();

 private:
  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
  CurrentDatabaseState& database_;
};

}  // namespace lv::db
