// Listing a database's values on the text screen, 20 records to a page.
#include "db/listing.h"

#include <string>

#include "platform/numbers.h"

namespace lv::db {

namespace {

inline constexpr int kPageRecords = 20;
// A row: 5 characters of record number, the deletion mark, and a blank and the width of each
// listed field; the fields that keep the row within 80 characters are listed.
inline constexpr int kRecordNumberWidth = 5;
inline constexpr int kRowLimit = 79;

}  // namespace

// The last field that fits in a row whose first listed field is `first`.
int DatabaseListing::ColumnsFrom(int first) const {
  int total = kRecordNumberWidth;
  for (int i = first; i <= database_.Info().FieldCount; ++i) {
    total += database_.Fields()[i - 1].Width + 1;
    if (total > kRowLimit) return i - 1;
  }
  return database_.Info().FieldCount;
}

void DatabaseListing::ListHeading() {
  toolkit_.ResetScreen();
  std::string names = "RECNO ";
  std::string rules = "----- ";
  for (int c = first_column_; c <= last_column_; ++c) {
    const FieldInfo& field = database_.Fields()[c - 1];
    std::string name = field.Name;
    name.resize(static_cast<std::size_t>(field.Width), ' ');
    names += ' ';
    names += name;
    rules += ' ';
    rules.append(static_cast<std::size_t>(field.Width), '-');
  }
  machine_.WriteLine(names);
  machine_.WriteLine(rules);
}

void DatabaseListing::ListValues() {
  SelectDatabase();
  if (!database_.IsOpen()) return;
  ShowDatabaseSummary();
  toolkit_.ResetScreen();

  first_column_ = 1;
  last_column_ = ColumnsFrom(1);
  if (last_column_ != database_.Info().FieldCount) {
    machine_.WriteLine();
    machine_.Write("Record too long for screen, there are ");
    machine_.WriteNumber(static_cast<long long>(database_.Info().FieldCount));
    machine_.WriteLine(" records,");
    machine_.Write("which record should be first column listed? ");
    const std::string answer = machine_.ReadLine();
    const double v = answer.empty() ? 1.0 : ReadNumber(answer);  // empty: the first field
    if (v < 1 || v > database_.Info().FieldCount) return;
    first_column_ = static_cast<int>(RoundHalfEven(v));
    last_column_ = ColumnsFrom(first_column_);
  }

  machine_.Step(kRefListRecords, [&] {
    ListHeading();
    BlockFile& file = machine_.Blocks(kDatabaseChannel);
    for (std::uint64_t r = 1; r <= database_.Info().RecordCount; ++r) {
      // A count that claims more records than the file holds lists those there are.
      const std::optional<RecordText> record = ReadRecordText(file, database_.Info(), r);
      if (!record) break;
      std::string row = NumberText(static_cast<long long>(r)) + "    ";
      row.resize(kRecordNumberWidth);
      row += record->DeletedFlag ? "*" : " ";
      for (int c = first_column_; c <= last_column_; ++c) {
        const FieldInfo& field = database_.Fields()[c - 1];
        row += ' ';
        row += ListedFieldText(field, FieldValue(*record, field));
      }
      machine_.WriteLine(row);
      if (r % kPageRecords == 0) {
        machine_.Write(ui::kPressEnterText + " to continue or Q to quit listing:");
        const std::string answer = machine_.ReadLine();
        if (answer == "Q" || answer == "q") return;
        ListHeading();
      }
    }
    machine_.Write(ui::kPressEnterText);
    machine_.ReadLine();
  });
}

}  // namespace lv::db
