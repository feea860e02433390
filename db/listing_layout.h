// How the listing lays out its rows: the record number column, the fields that fit on the
// 80-column row (the first of them cut to the row when it alone is wider), and the note on a
// table whose field widths and header disagree. Pure, unit-tested.
#pragma once

#include <cstdint>
#include <string>

#include "db/dbf_format.h"

namespace lv::db {

// A row: the record number column, the deletion mark, and a blank and the width of each listed
// field's column (its ListedWidth); the fields listed are those that keep the row within 80
// characters.
inline constexpr int kRowCharacters = 80;
inline constexpr int kRecordNumberColumn = 5;

// The record number column's width for a listing whose last record is `last`: five characters
// up to 99,999, as many as the digits beyond.
int RecordNumberWidth(std::uint64_t last);

// Record r in a column of `width`: its NumberText left-aligned (with the blank before it), the
// blank dropped where the digits alone fill the column.
std::string RecordNumberText(std::uint64_t r, int width);

struct Columns {
  int first = 1;  // FirstColumn .. LastColumn, from 1; none when LastColumn < FirstColumn
  int last = 0;
  // The width the first listed field is shown in when it alone is wider than the row (0: each
  // field is shown in its width). It is then the only field listed.
  int cut = 0;
};

// The fields listed from field `first` on: those whose widths keep the row within 80
// characters. When not even the first fits, it alone is listed, cut to what the row leaves.
Columns ColumnsFrom(const FieldTable& fields, int first, int number_width);

// Whether every field fits on the row in its full width.
bool AllFieldsFit(const FieldTable& fields, int number_width);

// The width a listed field takes in its column.
inline int ColumnWidth(const Columns& columns, const FieldInfo& field) {
  return columns.cut > 0 ? columns.cut : ListedWidth(field);
}

// The line that tells a table whose field widths give another record length than its header
// (the records are read at the fields' length, see CompleteLayout). Fits in one row.
std::string WidthsNotice(const DatabaseInfo& info);

}  // namespace lv::db
