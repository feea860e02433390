// Listing a database's values on the text screen, 20 records to a page.
#include <string>

#include "db/databases.h"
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
int Databases::ColumnsFrom(int first) const {
  int total = kRecordNumberWidth;
  for (int i = first; i <= Info.FieldCount; ++i) {
    total += Fields[i - 1].Width + 1;
    if (total > kRowLimit) return i - 1;
  }
  return Info.FieldCount;
}

void Databases::ListHeading() {
  toolkit_.ResetScreen();
  std::string names = "RECNO ";
  std::string rules = "----- ";
  for (int c = FirstColumn; c <= LastColumn; ++c) {
    const FieldInfo& field = Fields[c - 1];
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

void Databases::ListValues() {
  SelectDatabase();
  if (CurrentDatabase.IsOpen != 1) return;
  ShowDatabaseSummary();
  toolkit_.ResetScreen();

  FirstColumn = 1;
  LastColumn = ColumnsFrom(1);
  if (LastColumn != Info.FieldCount) {
    machine_.WriteLine();
    machine_.Write("Record too long for screen, there are ");
    machine_.WriteNumber(static_cast<long long>(Info.FieldCount));
    machine_.WriteLine(" records,");
    machine_.Write("which record should be first column listed? ");
    const std::string answer = machine_.ReadLine();
    const double v = answer.empty() ? 1.0 : ReadNumber(answer);  // empty: the first field
    if (v < 1 || v > Info.FieldCount) return;
    FirstColumn = static_cast<int>(RoundHalfEven(v));
    LastColumn = ColumnsFrom(FirstColumn);
  }

  machine_.Step(kRefListRecords, [&] {
    ListHeading();
    BlockFile& file = machine_.Blocks(kDatabaseChannel);
    for (std::uint64_t r = 1; r <= Info.RecordCount; ++r) {
      // A count that claims more records than the file holds lists those there are.
      const std::optional<RecordText> record = ReadRecordText(file, Info, r);
      if (!record) break;
      std::string row = NumberText(static_cast<long long>(r)) + "    ";
      row.resize(kRecordNumberWidth);
      row += record->DeletedFlag ? "*" : " ";
      for (int c = FirstColumn; c <= LastColumn; ++c) {
        const FieldInfo& field = Fields[c - 1];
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
