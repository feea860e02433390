/*
 * Checks that the current database's name and its description have separate lives: closing drops
 * the description but keeps the name, while a new name, chosen or generated, also closes what was
 * open.
 */
#include "db/open_database.h"

#include <gtest/gtest.h>

namespace lv::db {
namespace {

// The name is set before the description, because choosing a name discards any description already
// held.
CurrentDatabaseState OpenOne() {
  CurrentDatabaseState database;
  database.Chosen("data/T.dbf");
  DatabaseInfo info;
  info.RecordCount = 3;
  info.FieldCount = 1;
  database.Opened(info,
                  {FieldInfo{.Name = "A", .Type = "N", .Width = 10, .Decimals = 2, .Start = 1}});
  return database;
}

TEST(CurrentDatabase, ClosingKeepsTheNameAndDropsTheDescription) {
  CurrentDatabaseState database = OpenOne();
  ASSERT_TRUE(database.IsOpen());
  database.Closed();
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(database.Name(), "data/T.dbf") << "the next selection's default answer";
  EXPECT_EQ(database.Info().RecordCount, 0u);
  EXPECT_TRUE(database.Fields().empty());
}

TEST(CurrentDatabase, ANewNameNeverDescribesTheOldDatabase) {
  for (const bool generated : {false, true}) {
    // Each pass needs its own open database; one left closed by the first pass would make the
    // second prove nothing.
    CurrentDatabaseState database = OpenOne();
    if (generated) {
      database.NamedByGeneration("NEW");
    } else {
      database.Chosen("other.dbf");
    }
    EXPECT_FALSE(database.IsOpen()) << generated;
    EXPECT_EQ(database.Name(), generated ? "NEW" : "other.dbf");
    EXPECT_TRUE(database.Fields().empty()) << generated;
    EXPECT_EQ(database.Info().FieldCount, 0) << generated;
  }
}

}  // namespace
}  // namespace lv::db
