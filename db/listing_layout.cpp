#include "db/listing_layout.h"

#include "platform/numbers.h"

namespace lv::db {

int RecordNumberWidth(std::uint64_t last) {
  const int digits = static_cast<int>(std::to_string(last).size());
  return digits > kRecordNumberColumn ? digits : kRecordNumberColumn;
}

std::string RecordNumberText(std::uint64_t r, int width) {
  std::string text = NumberText(static_cast<long long>(r));
  const auto size = static_cast<std::size_t>(width);
  if (text.size() > size) text.erase(0, 1);  // the digits fill the column
  text.resize(size, ' ');
  return text;
}

namespace {

// The last field that fits from `first` on (first - 1 when none does).
int LastFitting(const FieldTable& fields, int first, int number_width) {
  int total = number_width;
  const int count = static_cast<int>(fields.size());
  for (int i = first; i <= count; ++i) {
    total += ListedWidth(fields[static_cast<std::size_t>(i - 1)]) + 1;
    if (total > kRowCharacters - 1) return i - 1;
  }
  return count;
}

}  // namespace

Columns ColumnsFrom(const FieldTable& fields, int first, int number_width) {
  Columns columns{.first = first, .last = LastFitting(fields, first, number_width)};
  if (columns.last < first && first <= static_cast<int>(fields.size())) {
    // The row: the number, the deletion mark, a blank, then the field to the row's end.
    columns.last = first;
    columns.cut = kRowCharacters - number_width - 2;
  }
  return columns;
}

bool AllFieldsFit(const FieldTable& fields, int number_width) {
  return LastFitting(fields, 1, number_width) == static_cast<int>(fields.size());
}

std::string WidthsNotice(const DatabaseInfo& info) {
  return "Fields give " + std::to_string(info.RecordLength) +
         "-byte records where the header says " + std::to_string(info.HeaderRecordLength) +
         "; listed as " + std::to_string(info.RecordLength) + ".";
}

}  // namespace lv::db
