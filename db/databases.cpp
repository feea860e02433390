#include "db/databases.h"

namespace lv::db {

// Placeholders until the database activities land: each returns to the menu at once.
void Databases::GenerateDataSets() {}
void Databases::ListValues() {}

}  // namespace lv::db
