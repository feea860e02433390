// The dBASE III table format as this system writes it, and the dBASE family's tables as it
// reads them, reached through the 32-byte blocks of a BlockFile. Pure format code: no screen, no
// keyboard, no error handler.
//
// File layout: a 32-byte header, one 32-byte descriptor per field, a block that begins with the
// terminator byte 13 (some writers use 10), then the records back to back from the header length
// H on, each one record length L long (a deletion flag and the field texts). Visual FoxPro keeps
// a 263-byte backlink between the terminator and H. All numbers are little-endian.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/code_pages.h"
#include "platform/files.h"

namespace lv::db {

// The most descriptors a 16-bit header length leaves room for.
inline constexpr int kMaxFields = (65535 - 33) / 32;
inline constexpr std::uint8_t kVersionDbase3 = 3;
inline constexpr std::uint8_t kVersionDbase3Memo = 131;
// First byte of the block after the last descriptor; a few writers end the list with a line
// feed instead.
inline constexpr std::uint8_t kDescriptorEnd = 13;
inline constexpr std::uint8_t kDescriptorEndLineFeed = 10;

// Whether a version byte is one that dBASE III and IV, FoxBASE+, FoxPro or Visual FoxPro write
// for a table with this header and these descriptors.
bool IsTableVersion(std::uint8_t version);
// Visual FoxPro's versions: their memo fields may hold a 4-byte binary block number.
bool IsVisualFoxPro(std::uint8_t version);

inline constexpr std::uint8_t kLiveRecord = 0x20;  // deletion flag of a record that is not deleted

// Header block (block 1), byte offsets.
namespace header {
inline constexpr int kVersion = 0;        // 3, or 131 with memo fields
inline constexpr int kYear = 1;           // last update: year - 1900 (see UpdateYear)
inline constexpr int kMonth = 2;          //   month 1..12
inline constexpr int kDay = 3;            //   day 1..31
inline constexpr int kRecordCount = 4;    // 32-bit count; written as 16 bits and two 0 bytes
inline constexpr int kHeaderLength = 8;   // 16-bit H = 32 x fields + 33, the offset of record 1
inline constexpr int kRecordLength = 10;  // 16-bit L = 1 + the sum of the field widths
}  // namespace header

// Field descriptor block (blocks 2 .. fields + 1), byte offsets.
namespace descriptor {
inline constexpr int kName = 0;  // up to 10 bytes, padded with 0 bytes
inline constexpr int kNameLength = 10;
inline constexpr int kType = 11;        // type letter
inline constexpr int kRunningEnd = 12;  // 16-bit sum of the widths of this field and those before
inline constexpr int kWidth = 16;
inline constexpr int kDecimals = 17;
}  // namespace descriptor

struct FieldInfo {
  std::string Name;  // up to 10 characters, in screen codes (decoded from the table's code page)
  std::string Type;  // one letter
  int Width = 0;     // 0..255; up to 65535 for a long character field (see ReadDatabaseHeader)
  int Decimals = 0;  // 0..255
  int Start = 1;     // first character within the record text (after the deletion flag), from 1
  // Visual FoxPro keeps this field's value in binary, not as text (see IsBinaryType): set by
  // ReadDatabaseHeader for a Visual FoxPro table's field of such a type and its width.
  bool Binary = false;
};

// Whether a Visual FoxPro field of this type and width holds its value in binary, little-endian:
// I and + (autoincrement) a 32-bit integer, B and O a double, Y currency (a 64-bit count of
// ten-thousandths), T and @ a date and time (a 32-bit Julian day number, then 32-bit
// milliseconds since midnight), 0 the bits that say which fields hold NULL.
bool IsBinaryType(std::string_view type, int width);

// The width of a field's column in a listing: its width, or for a binary field that of its
// listed text (11 for an integer, 20 for a double, 21 for currency, "MM/DD/YY HH:MM:SS" for a
// date and time).
int ListedWidth(const FieldInfo& field);

// Entries in descriptor order; never more than kMaxFields.
using FieldTable = std::vector<FieldInfo>;

// The date of a file's last update, from header bytes 1-3.
struct UpdateDate {
  int Year = 0;   // four digits
  int Month = 0;  // 1..12 in a sound file
  int Day = 0;    // 1..31 in a sound file
};

// The year a header's year byte means. dBASE counts it from 1900 (126 for 2026), and so does
// this writer; some writers, this one's earlier versions among them, stored the year's last two
// digits instead. No dBASE file was written before 1980, so a byte below 80 is taken for such
// two digits of a year from 2000 on (26 for 2026): 0..79 give 2000..2079, 80..255 give
// 1980..2155. The two readings of a year from 2000 to 2079 then agree.
int UpdateYear(std::uint8_t year_byte);

struct DatabaseInfo {
  // Header bytes 4-7 as an unsigned 32-bit number (this writer keeps bytes 6-7 at 0).
  std::uint32_t RecordCount = 0;
  int FieldCount = 0;
  int HeaderLength = 0;        // H, header bytes 8-9
  int HeaderRecordLength = 0;  // Lh, header bytes 10-11
  int RecordLength = 0;        // L = 1 + the sum of the widths
  std::uint64_t FirstRecordOffset = 0;
  UpdateDate LastUpdate;                  // header bytes 1-3
  std::uint8_t Version = kVersionDbase3;  // header byte 0
  CodePage Page;                          // named by header byte 29
};

// Whether the fields' widths add up to another record length than the header's: the records
// are then read L apart from H on all the same (see CompleteLayout), and the listing says so.
inline bool WidthsDisagree(const DatabaseInfo& info) {
  return info.RecordLength != info.HeaderRecordLength;
}

// One record's bytes after the deletion flag (L - 1 characters) and whether it is deleted.
struct RecordText {
  std::string Text;
  bool DeletedFlag = false;
};

// --- writing -------------------------------------------------------------------------------

Block HeaderBlock(const FieldTable& fields, std::uint16_t record_count, const std::tm& date);
Block DescriptorBlock(const FieldInfo& field, int running_end);
Block TerminatorBlock();

// Writes blocks 1 .. fields + 2 of a new database (header with the provisional record count,
// descriptors, terminator) and returns the layout for the record writes that follow.
// Pre: at most kMaxFields fields, each name at most 10 characters and type one letter.
DatabaseInfo WriteDatabaseHeader(BlockFile& file, const FieldTable& fields,
                                 std::uint16_t provisional_count, const std::tm& date);

// Writes one whole record (deletion flag and field texts, L bytes) as record r (from 1): every
// block the record touches is read, changed and written back, so the bytes around it keep
// their value and the file ends at a block boundary.
void WriteRecordText(BlockFile& file, const DatabaseInfo& info, std::int64_t r,
                     std::string_view record);

// Puts the final record count into header bytes 4-5 (block 1 read back and written again).
void PatchRecordCount(BlockFile& file, std::uint16_t count);

// --- reading -------------------------------------------------------------------------------

// Reads the header and the descriptors. Returns nullopt for a file that is not a table (empty, or
// a first byte that IsTableVersion refuses) and for a table that cannot be read; for the latter
// `why`, when given, receives the reason in a few words ("its header is cut short"), and stays
// empty for the former. A table cannot be read when it is shorter than its 32-byte header, when
// no block that begins with the terminator comes before the end of the file and before its header
// length H, when H lies beyond the end of the file, or when it is a dBASE 7 table (version 4
// too, with longer descriptors).
//
// Field names are decoded from the table's code page. A character field whose decimals byte is
// not 0 is read with the long width (width byte + 256 x decimals byte, decimals 0), as Clipper and
// FoxPro store fields wider than 255, when that makes the widths add up to the header's record
// length and the bytes alone do not. The result has the header's values; CompleteLayout derives
// the rest.
struct HeaderReading {
  DatabaseInfo info;
  FieldTable fields;
};
std::optional<HeaderReading> ReadDatabaseHeader(BlockFile& file, std::string* why = nullptr);

// Fills in each field's start, L = 1 + the sum of the widths, and the offset of record 1 (H).
// Records are spaced by L, whatever the header's own record length says.
void CompleteLayout(DatabaseInfo& info, FieldTable& fields);

// Reads record r (from 1). Returns nullopt when the record does not lie wholly inside the file,
// so a count that claims more records than the file holds lists only those there are.
std::optional<RecordText> ReadRecordText(BlockFile& file, const DatabaseInfo& info,
                                         std::uint64_t r);

// --- field texts ---------------------------------------------------------------------------

// The text that a generated value is stored as: its NumberTextWithin the width, left-aligned
// and padded with blanks to the width.
std::string FieldText(float value, int width);
// The same text, written into out[0 .. width - 1] (for the record being built).
void PutFieldText(float value, int width, char* out);

// The number text of `value` in at most `width` characters: NumberText when it fits; else, of
// the forms that fit, the one with the most significant digits: a fixed form (the value's
// digits, rounded to the decimals that fit: " 21474836" for 21474836 in 10 characters) or, where
// that shows fewer digits, the exponent form (" 1.235E-08" for 1.234567E-08, " 3.403E+38"), the
// fixed form when they show as many. Only when no form shows a digit is it cut to the width.
std::string NumberTextWithin(float value, int width);

// The "#" pattern a numeric field is listed with: width - decimals - 1 "#", ".", decimals "#";
// width "#" when there are no decimals. Error 5 when the decimals are not below the width.
std::string ColumnFormat(const FieldInfo& field);

// The text of field `field` in a record text (width characters from its start; shorter when the
// record text ends first).
std::string FieldValue(const RecordText& record, const FieldInfo& field);

// How a listing shows a field's text: character fields (and Visual FoxPro's varchar V) as stored,
// in screen codes of the table's code page; logical fields as stored; dates as MM/DD/YY (cut to the
// width of a narrower field); everything else as its number in the field's ColumnFormat (a first
// "%" in the text counts as a blank; "INF" and "NAN" in any case, with a sign or not, are the
// infinities and NaN). The number is the text's own decimal digits, rounded in decimal to the
// field's decimals (an exact half to the even neighbour), so no digit shows that the text does not
// hold. A text that holds no digit (blanks, "*"s as some writers store a missing value, a lone sign
// or point) holds no number and shows as blanks. A number too wide for the field, or not finite, is
// shown in exactly the field's width as "%" and the value with the most significant digits that fit
// ("%1.235E+10",
// "%-INF"), right-aligned; as "%" and "*" when no digit fits. So no listed text is wider than its
// field. Error 5 from ColumnFormat for a numeric field it cannot form.
//
// A binary field (FieldInfo::Binary) shows its value in its ListedWidth: integers, doubles and
// currency right-aligned by the number rule above, a double with its decimals byte's decimals (at
// most 18), currency with 4; a date and time as MM/DD/YY HH:MM:SS (whole seconds), blanks when
// its bytes are all blanks, its day is 0 or its date lies outside the years 1 to 9999. The NULL
// bits list as blanks.
std::string ListedFieldText(const FieldInfo& field, std::string_view text,
                            const CodePage& page = {});

// The last character of a listed text cut short: it says the text goes on.
inline constexpr char kCutMark = static_cast<char>(0xAF);  // code page 437's right guillemet

// A listed text in a column of `column` characters: as it is when it fits; else its first
// `column` characters, the last of them replaced by kCutMark when what is cut off holds more
// than blanks.
std::string CutToColumn(std::string text, std::size_t column);

}  // namespace lv::db
