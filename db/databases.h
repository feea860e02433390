// Databases: generating data sets (menu item A) and listing a database (menu item E).
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::db {

// The database the user works on. Name: with path and extension as the selection stores it,
// or the generated name without extension.
struct CurrentDatabaseState {
  std::string Name;
  std::int16_t IsOpen = 0;
};

class Databases {
 public:
  Databases(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  void GenerateDataSets();
  void ListValues();

  CurrentDatabaseState CurrentDatabase;

 private:
  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
};

}  // namespace lv::db
