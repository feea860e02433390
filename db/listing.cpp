// Listing a database's values on the text screen, 20 records to a page.
#include "db/listing.h"

#include <algorithm>
#include <string>

#include "platform/numbers.h"

namespace lv::db {

namespace {

inline constexpr int kPageRecords = 20;

// The records the listing can show: those the header counts that lie wholly inside the file.
std::uint64_t ListableRecords(const DatabaseInfo& info, std::uint64_t file_size) {
  if (info.RecordLength < 1 || file_size < info.FirstRecordOffset) return 0;
  const std::uint64_t there =
      (file_size - info.FirstRecordOffset) / static_cast<std::uint64_t>(info.RecordLength);
  return std::min<std::uint64_t>(info.RecordCount, there);
}

}  // namespace

void DatabaseListing::SetColumns(int first) {
  columns_ = ColumnsFrom(database_.Fields(), first, number_width_);
  first_column_ = columns_.first;
  last_column_ = columns_.last;
}

void DatabaseListing::ListHeading() {
  toolkit_.ResetScreen();
  std::string names = "RECNO";
  names.resize(static_cast<std::size_t>(number_width_), ' ');
  names += ' ';
  std::string rules(static_cast<std::size_t>(number_width_), '-');
  rules += ' ';
  for (int c = first_column_; c <= last_column_; ++c) {
    const FieldInfo& field = database_.Fields()[c - 1];
    const auto width = static_cast<std::size_t>(ColumnWidth(columns_, field));
    std::string name = field.Name;
    name.resize(width, ' ');
    names += ' ';
    names += name;
    rules += ' ';
    rules.append(width, '-');
  }
  machine_.WriteLine(names);
  machine_.WriteLine(rules);
}

// The memo file beside the database, found by its name in any case, when one of its fields is
// a memo field. None when there is no such file or it cannot be opened: the memo fields then
// list their block numbers.
std::optional<MemoFile> DatabaseListing::OpenMemoFile() {
  const FieldTable& fields = database_.Fields();
  if (std::none_of(fields.begin(), fields.end(), IsMemoField)) return std::nullopt;
  const MemoCandidates candidates = MemoCandidatesFor(database_.Info().Version);
  for (const MemoCandidate& candidate : {candidates.first, candidates.second}) {
    const std::string name = MemoFileName(database_.Name(), candidate.extension);
    bool opened = false;
    machine_.Attempt(kRefMemo, [&] {
      // Only a regular file: a FIFO or a device would make the listing wait.
      if (machine_.StatusOf(name).kind != FileStatus::Kind::kFile) return;
      machine_.OpenBlockRead(kMemoChannel, name);
      opened = true;
    });
    if (opened) return MemoFile(machine_.Blocks(kMemoChannel), candidate.format);
  }
  return std::nullopt;
}

std::string DatabaseListing::ListedRow(std::uint64_t r, const RecordText& record, MemoFile* memo) {
  std::string row = RecordNumberText(r, number_width_);
  row += record.DeletedFlag ? "*" : " ";
  for (int c = first_column_; c <= last_column_; ++c) {
    const FieldInfo& field = database_.Fields()[c - 1];
    const std::string text = FieldValue(record, field);
    std::string listed;
    if (IsMemoField(field)) {
      // A memo file that fails while it is read lists the block numbers from there on.
      const bool read = !machine_.Attempt(
          kRefMemo, [&] { listed = ListedMemoField(field, text, database_.Info(), memo); });
      if (!read) listed = ListedMemoField(field, text, database_.Info(), nullptr);
    } else {
      listed = ListedFieldText(field, text, database_.Info().Page);
    }
    row += ' ';
    row += CutToColumn(listed, static_cast<std::size_t>(ColumnWidth(columns_, field)));
  }
  return row;
}

void DatabaseListing::ListValues() {
  SelectDatabase();
  if (!database_.IsOpen()) return;
  ShowDatabaseSummary();
  toolkit_.ResetScreen();

  const DatabaseInfo& info = database_.Info();
  const std::uint64_t records = ListableRecords(info, machine_.Blocks(kDatabaseChannel).Size());
  number_width_ = RecordNumberWidth(records);
  const bool widths_disagree = WidthsDisagree(info);
  if (widths_disagree) machine_.WriteLine(WidthsNotice(info));

  SetColumns(1);
  if (!AllFieldsFit(database_.Fields(), number_width_)) {
    machine_.WriteLine();
    machine_.Write("Record too long for screen, there are ");
    machine_.WriteNumber(static_cast<long long>(info.FieldCount));
    machine_.WriteLine(" records,");
    machine_.Write("which record should be first column listed? ");
    const std::string answer = machine_.ReadLine();
    const double v = answer.empty() ? 1.0 : ReadNumber(answer);  // empty: the first field
    if (v < 1 || v > info.FieldCount) return;
    SetColumns(static_cast<int>(RoundHalfEven(v)));
  } else if (widths_disagree) {
    // The note stays until the user has read it.
    machine_.Write(ui::kPressEnterText);
    machine_.ReadLine();
  }

  std::optional<MemoFile> memo = OpenMemoFile();
  machine_.Step(kRefListRecords, [&] {
    ListHeading();
    BlockFile& file = machine_.Blocks(kDatabaseChannel);
    for (std::uint64_t r = 1; r <= records; ++r) {
      const std::optional<RecordText> record = ReadRecordText(file, info, r);
      if (!record) break;
      machine_.WriteLine(ListedRow(r, *record, memo ? &*memo : nullptr));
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
  memo.reset();
  machine_.Attempt(kRefMemo, [&] { machine_.Close(kMemoChannel); });
}

}  // namespace lv::db
