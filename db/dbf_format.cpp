#include "db/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace lv::db {

namespace {

void Put16(Block& block, int offset, unsigned value) {
  block[offset] = static_cast<std::uint8_t>(value & 0xFF);
  block[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

unsigned Get16(const Block& block, int offset) {
  return static_cast<unsigned>(block[offset]) | (static_cast<unsigned>(block[offset + 1]) << 8);
}

std::uint32_t Get32(const Block& block, int offset) {
  return static_cast<std::uint32_t>(Get16(block, offset)) |
         (static_cast<std::uint32_t>(Get16(block, offset + 2)) << 16);
}

// The block (from 1) that holds file byte `offset` (from 0).
std::int64_t BlockOf(std::uint64_t offset) {
  return static_cast<std::int64_t>(offset / kBlockSize) + 1;
}

std::uint64_t RecordOffset(const DatabaseInfo& info, std::uint64_t r) {
  return info.FirstRecordOffset + (r - 1) * static_cast<std::uint64_t>(info.RecordLength);
}

// BASIC's MID$: `length` characters from the 1-based `start`, fewer at the end of the text.
std::string Mid(std::string_view text, std::size_t start, std::size_t length) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, length));
}

}  // namespace

// --- writing -------------------------------------------------------------------------------

Block HeaderBlock(const FieldTable& fields, std::uint16_t record_count, const std::tm& date) {
  Block block{};
  int widths = 0;
  for (const FieldInfo& field : fields) widths += field.Width;
  block[header::kVersion] = kVersionDbase3;
  // Years since 1900, as every dBASE reader expects; a date outside 1900..2155 has no byte.
  block[header::kYear] = static_cast<std::uint8_t>(std::clamp(date.tm_year, 0, 255));
  block[header::kMonth] = static_cast<std::uint8_t>(date.tm_mon + 1);
  block[header::kDay] = static_cast<std::uint8_t>(date.tm_mday);
  Put16(block, header::kRecordCount, record_count);  // bytes 6-7 stay 0
  Put16(block, header::kHeaderLength, static_cast<unsigned>(32 * fields.size() + 33));
  Put16(block, header::kRecordLength, static_cast<unsigned>(1 + widths));
  return block;
}

Block DescriptorBlock(const FieldInfo& field, int running_end) {
  Block block{};
  const std::size_t name_length = std::min<std::size_t>(field.Name.size(), descriptor::kNameLength);
  std::memcpy(block.data() + descriptor::kName, field.Name.data(), name_length);
  block[descriptor::kType] = field.Type.empty() ? 0 : static_cast<std::uint8_t>(field.Type[0]);
  Put16(block, descriptor::kRunningEnd, static_cast<unsigned>(running_end));
  block[descriptor::kWidth] = static_cast<std::uint8_t>(field.Width);
  block[descriptor::kDecimals] = static_cast<std::uint8_t>(field.Decimals);
  return block;
}

Block TerminatorBlock() {
  Block block{};
  block[0] = kDescriptorEnd;
  block[1] = 0;  // where record 1 begins; the first record replaces it
  return block;
}

DatabaseInfo WriteDatabaseHeader(BlockFile& file, const FieldTable& fields,
                                 std::uint16_t provisional_count, const std::tm& date) {
  file.WriteBlock(1, HeaderBlock(fields, provisional_count, date));
  int running_end = 0;
  std::int64_t k = 2;
  for (const FieldInfo& field : fields) {
    running_end += field.Width;
    file.WriteBlock(k++, DescriptorBlock(field, running_end));
  }
  file.WriteBlock(k, TerminatorBlock());

  DatabaseInfo info;
  info.RecordCount = provisional_count;
  info.FieldCount = static_cast<int>(fields.size());
  info.HeaderLength = 32 * info.FieldCount + 33;
  info.RecordLength = 1 + running_end;
  info.HeaderRecordLength = info.RecordLength;
  info.FirstRecordOffset = static_cast<std::uint64_t>(info.HeaderLength);
  return info;
}

void WriteRecordText(BlockFile& file, const DatabaseInfo& info, std::int64_t r,
                     std::string_view record) {
  if (record.empty()) return;
  const std::uint64_t first = RecordOffset(info, static_cast<std::uint64_t>(r));
  const std::uint64_t last = first + record.size() - 1;
  for (std::int64_t k = BlockOf(first); k <= BlockOf(last); ++k) {
    // Past the end of the file a block reads as zero bytes, so the unused rest of the last
    // block stays 0.
    Block block = file.ReadBlock(k);
    const std::uint64_t block_start = static_cast<std::uint64_t>(k - 1) * kBlockSize;
    const std::uint64_t from = std::max(first, block_start);
    const std::uint64_t to = std::min(last, block_start + kBlockSize - 1);
    std::memcpy(block.data() + (from - block_start), record.data() + (from - first),
                static_cast<std::size_t>(to - from + 1));
    file.WriteBlock(k, block);
  }
}

void PatchRecordCount(BlockFile& file, std::uint16_t count) {
  Block block = file.ReadBlock(1);
  Put16(block, header::kRecordCount, count);
  file.WriteBlock(1, block);
}

// --- reading -------------------------------------------------------------------------------

int UpdateYear(std::uint8_t year_byte) {
  constexpr int kFirstDbaseYear = 80;  // 1980
  return year_byte < kFirstDbaseYear ? 2000 + year_byte : 1900 + year_byte;
}

bool IsTableVersion(std::uint8_t version) {
  switch (version) {
    case 0x03:  // dBASE III, FoxBASE+, FoxPro, dBASE IV: no memo file
    case 0x04:  // dBASE IV (and dBASE 7, whose longer descriptors are refused with a reason)
    case 0x05:  // dBASE 5
    case 0x30:  // Visual FoxPro
    case 0x31:  //   with an autoincrement field
    case 0x32:  //   with varchar or varbinary fields
    case 0x43:  // dBASE IV SQL table
    case 0x63:  // dBASE IV SQL system table
    case 0x83:  // dBASE III and FoxBASE+ with a .dbt memo file
    case 0x8B:  // dBASE IV with a .dbt memo file
    case 0xCB:  // dBASE IV SQL table with memo
    case 0xF5:  // FoxPro 2 with a .fpt memo file
    case 0xFB:  // FoxBASE
      return true;
    default:
      return false;
  }
}

bool IsVisualFoxPro(std::uint8_t version) { return version >= 0x30 && version <= 0x32; }

bool IsBinaryType(std::string_view type, int width) {
  if (type == "I" || type == "+") return width == 4;
  if (type == "B" || type == "O" || type == "Y" || type == "T" || type == "@") return width == 8;
  return type == "0";
}

int ListedWidth(const FieldInfo& field) {
  if (!field.Binary) return field.Width;
  const std::string& type = field.Type;
  if (type == "I" || type == "+") return 11;  // "-2147483648"
  if (type == "B" || type == "O") return 20;
  if (type == "Y") return 21;                 // "-922337203685477.5808"
  if (type == "T" || type == "@") return 17;  // "MM/DD/YY HH:MM:SS"
  return field.Width;
}

namespace {

// Clipper and FoxPro keep the high byte of a character field's width above 255 in the decimals
// byte. Taken only where it makes the widths add up to the header's record length.
void ApplyLongWidths(const DatabaseInfo& info, FieldTable& fields) {
  int short_sum = 1;
  int long_sum = 1;
  bool any_long = false;
  for (const FieldInfo& field : fields) {
    short_sum += field.Width;
    const bool long_width = field.Type == "C" && field.Decimals != 0;
    long_sum += long_width ? field.Width + 256 * field.Decimals : field.Width;
    any_long = any_long || long_width;
  }
  if (!any_long || short_sum == info.HeaderRecordLength || long_sum != info.HeaderRecordLength) {
    return;
  }
  for (FieldInfo& field : fields) {
    if (field.Type == "C" && field.Decimals != 0) {
      field.Width += 256 * field.Decimals;
      field.Decimals = 0;
    }
  }
}

std::optional<HeaderReading> Unreadable(std::string* why, const char* reason) {
  if (why) *why = reason;
  return std::nullopt;
}

}  // namespace

std::optional<HeaderReading> ReadDatabaseHeader(BlockFile& file, std::string* why) {
  if (why) why->clear();
  const std::uint64_t size = file.Size();
  if (size == 0) return std::nullopt;
  const Block first = file.ReadBlock(1);
  if (!IsTableVersion(first[header::kVersion])) return std::nullopt;
  if (size < static_cast<std::uint64_t>(kBlockSize)) {
    return Unreadable(why, "its header is cut short");
  }
  HeaderReading reading;
  DatabaseInfo& info = reading.info;
  info.Version = first[header::kVersion];
  info.Page = CodePage::OfLanguageDriver(first[kLanguageDriverOffset]);
  info.RecordCount = Get32(first, header::kRecordCount);
  info.HeaderLength = static_cast<int>(Get16(first, header::kHeaderLength));
  info.HeaderRecordLength = static_cast<int>(Get16(first, header::kRecordLength));
  info.RecordLength = info.HeaderRecordLength;
  info.FirstRecordOffset = static_cast<std::uint64_t>(info.HeaderLength);
  info.LastUpdate = UpdateDate{.Year = UpdateYear(first[header::kYear]),
                               .Month = first[header::kMonth],
                               .Day = first[header::kDay]};

  // dBASE 7 (version 4 as well) keeps a code page name after the header and 48-byte
  // descriptors: its terminator comes just before record 1, after 68 + 48 x fields bytes.
  if (info.Version == 0x04 && info.HeaderLength >= 69 && (info.HeaderLength - 69) % 48 == 0 &&
      static_cast<std::uint64_t>(info.HeaderLength) <= size) {
    const std::uint64_t end = static_cast<std::uint64_t>(info.HeaderLength) - 1;
    const Block block = file.ReadBlock(BlockOf(end));
    if (block[end % kBlockSize] == kDescriptorEnd) {
      return Unreadable(why, "its fields have dBASE 7's layout, which is not read here");
    }
  }

  // The descriptors end at a block that begins with the terminator; it must lie inside the
  // file and before record 1.
  for (std::int64_t k = 2;; ++k) {
    const std::uint64_t block_start = static_cast<std::uint64_t>(k - 1) * kBlockSize;
    if (block_start >= size) return Unreadable(why, "its list of fields has no end");
    if (block_start >= static_cast<std::uint64_t>(info.HeaderLength)) {
      return Unreadable(why, "its header length leaves no room for its fields");
    }
    const Block block = file.ReadBlock(k);
    if (block[0] == kDescriptorEnd || block[0] == kDescriptorEndLineFeed) break;
    FieldInfo field;
    const auto* name = reinterpret_cast<const char*>(block.data() + descriptor::kName);
    field.Name = info.Page.ToScreen(std::string_view(name, strnlen(name, descriptor::kNameLength)));
    field.Type.assign(1, static_cast<char>(block[descriptor::kType]));
    field.Width = block[descriptor::kWidth];
    field.Decimals = block[descriptor::kDecimals];
    field.Binary = IsVisualFoxPro(info.Version) && IsBinaryType(field.Type, field.Width);
    reading.fields.push_back(std::move(field));
  }
  info.FieldCount = static_cast<int>(reading.fields.size());
  if (info.FirstRecordOffset > size) {
    return Unreadable(why, "its header length reaches past the end of the file");
  }
  ApplyLongWidths(info, reading.fields);
  return reading;
}

void CompleteLayout(DatabaseInfo& info, FieldTable& fields) {
  int start = 1;
  for (FieldInfo& field : fields) {
    field.Start = start;
    start += field.Width;
  }
  info.FieldCount = static_cast<int>(fields.size());
  info.RecordLength = start;  // 1 + the sum of the widths
  info.FirstRecordOffset = static_cast<std::uint64_t>(info.HeaderLength);
}

std::optional<RecordText> ReadRecordText(BlockFile& file, const DatabaseInfo& info,
                                         std::uint64_t r) {
  if (r < 1 || info.RecordLength < 1) return std::nullopt;
  const std::uint64_t length = static_cast<std::uint64_t>(info.RecordLength);
  const std::uint64_t first = RecordOffset(info, r);
  if (first + length > file.Size()) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  const std::uint64_t last = first + length - 1;
  for (std::int64_t k = BlockOf(first); k <= BlockOf(last); ++k) {
    const Block block = file.ReadBlock(k);
    const std::uint64_t block_start = static_cast<std::uint64_t>(k - 1) * kBlockSize;
    const std::uint64_t from = std::max(first, block_start);
    const std::uint64_t to = std::min(last, block_start + kBlockSize - 1);
    std::memcpy(bytes.data() + (from - first), block.data() + (from - block_start),
                static_cast<std::size_t>(to - from + 1));
  }
  RecordText record;
  record.DeletedFlag = static_cast<std::uint8_t>(bytes[0]) != kLiveRecord;
  record.Text = bytes.substr(1);
  return record;
}

// --- field texts ---------------------------------------------------------------------------

namespace {

// Digits of a number text that carry its value: from the first non-zero digit on.
int SignificantDigits(std::string_view body) {
  const std::size_t first = body.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  int digits = 0;
  for (std::size_t i = first; i < body.size() && body[i] != 'E'; ++i) {
    if (body[i] >= '0' && body[i] <= '9') ++digits;
  }
  return digits;
}

// "2.500" -> "2.5", "3.000" -> "3": trailing zeros after a point go, then a bare point.
void DropTrailingZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
}

// The magnitude in fixed form with as many decimals as fit in `room` characters, written the
// way NumberText writes it: no 0 before the point, no trailing zeros after it, no trailing
// point. Empty when not even the whole part fits.
std::string FixedBody(double magnitude, std::size_t room) {
  for (int decimals = static_cast<int>(std::min<std::size_t>(room, 60)); decimals >= 0;
       --decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    std::string body = buffer;
    DropTrailingZeros(body);
    if (body.rfind("0.", 0) == 0) body.erase(0, 1);
    if (body.size() <= room) return body;
  }
  return {};
}

// The magnitude in exponent form ("1.235E+07": at least two exponent digits) with the most
// significant digits, at most `max_digits`, that fit in `room` characters; empty when none fits.
std::string ExponentBody(double magnitude, std::size_t room, int max_digits) {
  for (int digits = max_digits; digits >= 1; --digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, magnitude);
    std::string mantissa(buffer);
    const std::size_t e = mantissa.find('e');
    const int exponent = std::atoi(mantissa.c_str() + e + 1);
    mantissa.resize(e);
    DropTrailingZeros(mantissa);
    std::string body = mantissa + ExponentText(exponent);
    if (body.size() <= room) return body;
  }
  return {};
}

// A finite, non-zero value in at most `width` characters, `positive_sign` before a value that is
// not negative and "-" before one that is: of the fixed and exponent forms that fit, the one
// that shows the most significant digits, the fixed form when they show as many. Empty when no
// form fits.
std::string MostDigitsWithin(double value, std::size_t width, std::string_view positive_sign,
                             int max_exponent_digits) {
  const std::string sign = value < 0 ? "-" : std::string(positive_sign);
  if (width <= sign.size()) return {};
  const std::size_t room = width - sign.size();
  const double magnitude = std::fabs(value);
  const std::string fixed = FixedBody(magnitude, room);
  const std::string exponent = ExponentBody(magnitude, room, max_exponent_digits);
  const int fixed_digits = fixed.empty() ? -1 : SignificantDigits(fixed);
  const int exponent_digits = exponent.empty() ? -1 : SignificantDigits(exponent);
  if (fixed_digits <= 0 && exponent_digits <= 0) return {};
  return sign + (fixed_digits >= exponent_digits ? fixed : exponent);
}

// A single shows at most this many significant digits in the exponent form.
constexpr int kFloatExponentDigits = 7;
// A value read from another writer's text is a double.
constexpr int kDoubleExponentDigits = 15;

}  // namespace

std::string NumberTextWithin(float value, int width) {
  std::string text = NumberText(value);
  const auto limit = static_cast<std::size_t>(std::max(width, 0));
  if (text.size() <= limit) return text;
  if (std::isfinite(value) && value != 0.0f) {
    std::string within = MostDigitsWithin(value, limit, " ", kFloatExponentDigits);
    if (!within.empty()) return within;
  }
  text.resize(limit);
  return text;
}

namespace {

// The NumberText of a value that is the float nearest to a whole number of hundredths below
// 10000 in magnitude (what rounding to two decimals gives), built from that whole number
// without going through a general decimal conversion. Such a value has at most 6 significant
// digits, so its 7-digit text is exactly the hundredths. Writes the text so that it ends just
// before `end` and returns its first character, or nullptr for any other value.
// Pre: `end` has at least 9 characters before it.
char* HundredthsText(float value, char* end) {
  const float magnitude = std::fabs(value);
  if (!(magnitude < 10000.0f)) return nullptr;
  // Any rounding will do here: the test below accepts only the exact hundredths.
  const auto hundredths = static_cast<std::int32_t>(std::lround(magnitude * 100.0));
  if (static_cast<float>(hundredths) / 100.0f != magnitude) return nullptr;
  char* p = end;
  std::int32_t whole = hundredths / 100;
  const std::int32_t fraction = hundredths % 100;
  if (fraction != 0) {
    if (fraction % 10 != 0) *--p = static_cast<char>('0' + fraction % 10);
    *--p = static_cast<char>('0' + fraction / 10);
    *--p = '.';
  }
  if (whole == 0 && fraction == 0) *--p = '0';
  while (whole > 0) {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }
  *--p = value < 0 && hundredths != 0 ? '-' : ' ';
  return p;
}

}  // namespace

void PutFieldText(float value, int width, char* out) {
  if (width <= 0) return;
  const auto size = static_cast<std::size_t>(width);
  char buffer[16];
  char* end = buffer + sizeof buffer;
  if (const char* text = HundredthsText(value, end)) {
    const auto length = std::min(static_cast<std::size_t>(end - text), size);
    std::memcpy(out, text, length);
    std::memset(out + length, ' ', size - length);
    return;
  }
  const std::string text = NumberTextWithin(value, width);
  text.copy(out, text.size());  // a field is blank-filled, never terminated
  std::memset(out + text.size(), ' ', size - text.size());
}

std::string FieldText(float value, int width) {
  std::string text(static_cast<std::size_t>(std::max(width, 0)), ' ');
  PutFieldText(value, width, text.data());
  return text;
}

std::string ColumnFormat(const FieldInfo& field) {
  if (field.Decimals >= field.Width) {
    throw RuntimeError(kIllegalFunctionCall, "field " + field.Name + " has no room for its " +
                                                 std::to_string(field.Decimals) + " decimals");
  }
  if (field.Decimals == 0) return std::string(static_cast<std::size_t>(field.Width), '#');
  return std::string(static_cast<std::size_t>(field.Width - field.Decimals - 1), '#') + "." +
         std::string(static_cast<std::size_t>(field.Decimals), '#');
}

std::string FieldValue(const RecordText& record, const FieldInfo& field) {
  return Mid(record.Text, static_cast<std::size_t>(std::max(field.Start, 1)),
             static_cast<std::size_t>(field.Width));
}

namespace {

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

// The number of a numeric field's text: its leading number, or, for the infinities and NaN that
// some writers store as words ("INF", "-inf", "NAN"), those values, so that they show as what
// they are and not as 0.
double FieldNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  const std::string_view rest = text.substr(i);
  if (StartsWithWord(rest, "INF")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (StartsWithWord(rest, "NAN")) return std::numeric_limits<double>::quiet_NaN();
  return ReadNumber(text);
}

// A number too wide for its column, in exactly `width` characters: the "%" that marks an
// overflow and the value with the most significant digits that fit, right-aligned like the
// numbers of the column ("%1.235E+10", "  %-INF"); "%" and "*" to the width when not even one
// digit fits. The row keeps its columns and never reaches past the screen's edge.
std::string OverflowText(double value, std::size_t width) {
  if (width == 0) return {};
  std::string body;
  if (std::isnan(value)) {
    body = "NaN";
  } else if (std::isinf(value)) {
    body = value < 0 ? "-INF" : "INF";
  } else {
    body = MostDigitsWithin(value, width - 1, "", kDoubleExponentDigits);
  }
  if (body.empty() || body.size() > width - 1) return "%" + std::string(width - 1, '*');
  return std::string(width - 1 - body.size(), ' ') + "%" + body;
}

// A number text's leading number (as ReadNumber reads it: blanks, a sign, digits with at most
// one point, an exponent) as decimal digits: |value| = 0.digits x 10^point, the digits without
// leading zeros (none for zero).
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  long long point = 0;
};

DecimalDigits LeadingDecimal(std::string_view text) {
  DecimalDigits number;
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return number;
  if (text[i] == '+' || text[i] == '-') number.negative = text[i++] == '-';
  std::string digits;  // the mantissa's digits, the point left out
  long long whole_digits = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (!seen_point) ++whole_digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return DecimalDigits{};
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool negative_exponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    const std::size_t first_digit = j;
    long long magnitude = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
      magnitude = std::min(magnitude * 10 + (text[j] - '0'), 1000000LL);  // beyond any width
    }
    if (j > first_digit) exponent = negative_exponent ? -magnitude : magnitude;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return number;  // zero: no digits
  const std::size_t last = digits.find_last_not_of('0');
  number.digits = digits.substr(first, last - first + 1);
  number.point = whole_digits - static_cast<long long>(first) + exponent;
  return number;
}

// The digits of |value| x 10^decimals rounded to a whole number in decimal, an exact half to the
// even neighbour; empty for zero. Nullopt when it would have more than `limit` digits.
std::optional<std::string> ScaledDigits(const DecimalDigits& number, int decimals,
                                        std::size_t limit) {
  if (number.digits.empty()) return std::string();
  const long long keep = number.point + decimals;  // digits before the rounding position
  if (keep > static_cast<long long>(limit)) return std::nullopt;
  if (keep < 0) return std::string();  // below half a unit of the last decimal
  const auto kept_count = static_cast<std::size_t>(keep);
  std::string kept = number.digits.substr(0, std::min(kept_count, number.digits.size()));
  if (kept_count > number.digits.size()) kept.append(kept_count - number.digits.size(), '0');
  if (kept_count < number.digits.size()) {
    const char next = number.digits[kept_count];
    const bool more = number.digits.find_first_not_of('0', kept_count + 1) != std::string::npos;
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    if (next > '5' || (next == '5' && (more || odd))) {
      std::size_t at = kept.size();
      while (at > 0 && kept[at - 1] == '9') kept[--at] = '0';
      if (at == 0) {
        kept.insert(kept.begin(), '1');
      } else {
        ++kept[at - 1];
      }
    }
  }
  const std::size_t first = kept.find_first_not_of('0');
  if (first == std::string::npos) return std::string();
  kept.erase(0, first);
  if (kept.size() > limit) return std::nullopt;
  return kept;
}

// The text's number laid out as FormatNumber lays out a value with the field's pattern: right-
// aligned in the positions before the point, a 0 before the point only when there is room, no
// minus sign for what rounds to zero. Nullopt when it does not fit the field.
std::optional<std::string> DecimalColumnText(std::string_view text, const FieldInfo& field) {
  const int decimals = field.Decimals;
  const int whole_positions = decimals > 0 ? field.Width - decimals - 1 : field.Width;
  const DecimalDigits number = LeadingDecimal(text);
  const std::optional<std::string> scaled =
      ScaledDigits(number, decimals, static_cast<std::size_t>(field.Width) + 1);
  if (!scaled) return std::nullopt;
  std::string digits = *scaled;
  if (digits.size() < static_cast<std::size_t>(decimals) + 1) {
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  const std::string fraction =
      decimals > 0 ? "." + digits.substr(digits.size() - static_cast<std::size_t>(decimals)) : "";
  const std::string sign = number.negative && !scaled->empty() ? "-" : "";
  if (whole == "0" && decimals > 0 && static_cast<int>(sign.size()) + 1 > whole_positions) {
    whole.clear();
  }
  if (static_cast<int>(sign.size() + whole.size()) > whole_positions) return std::nullopt;
  const auto pad = static_cast<std::size_t>(whole_positions) - sign.size() - whole.size();
  return std::string(pad, ' ') + sign + whole + fraction;
}

bool HoldsDigit(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  }
  return value;
}

// The shortest text of %g's that reads back as the same double (what Python's repr shows).
std::string ShortestText(double value) {
  char text[40];
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// MM/DD/YY HH:MM:SS of a Julian day number and milliseconds from its midnight (more than a
// day's carry into the days after, as a time span would); blanks outside the years 1 to 9999.
std::string DateTimeText(std::uint32_t julian_day, std::uint32_t milliseconds) {
  constexpr std::int64_t kJulianDayOfUnixEpoch = 2440588;
  const std::int64_t seconds = milliseconds / 1000;
  // Days from 1970-01-01, then the civil date by the proleptic Gregorian calendar.
  std::int64_t z = static_cast<std::int64_t>(julian_day) - kJulianDayOfUnixEpoch + seconds / 86400;
  const std::int64_t of_day = seconds % 86400;
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 1 || year > 9999) return std::string(17, ' ');
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(year % 100),
                static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                static_cast<int>(of_day % 60));
  return text;
}

}  // namespace

namespace {

std::string ListedBinaryText(const FieldInfo& field, std::string_view bytes) {
  const std::string& type = field.Type;
  const int width = ListedWidth(field);
  FieldInfo number{.Name = field.Name, .Type = "N", .Width = width};
  if (type == "I" || type == "+") {
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(bytes)));
    return ListedFieldText(number, std::to_string(value));
  }
  if (type == "B" || type == "O") {
    double value = 0;
    const std::uint64_t bits = LittleEndian(bytes);
    std::memcpy(&value, &bits, sizeof value);
    number.Decimals = std::min(field.Decimals, 18);
    return ListedFieldText(number, ShortestText(value));
  }
  if (type == "Y") {
    const auto value = static_cast<std::int64_t>(LittleEndian(bytes));
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    number.Decimals = 4;
    return ListedFieldText(
        number, (value < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction);
  }
  if (type == "T" || type == "@") {
    const bool blank = bytes.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
    const auto julian_day = static_cast<std::uint32_t>(LittleEndian(bytes.substr(0, 4)));
    if (blank || julian_day == 0) return std::string(static_cast<std::size_t>(width), ' ');
    return DateTimeText(julian_day, static_cast<std::uint32_t>(LittleEndian(bytes.substr(4, 4))));
  }
  return std::string(static_cast<std::size_t>(width), ' ');  // the NULL bits
}

}  // namespace

std::string ListedFieldText(const FieldInfo& field, std::string_view text, const CodePage& page) {
  const auto width = static_cast<std::size_t>(std::max(field.Width, 0));
  // A record text cut short leaves a binary value without its bytes: no value.
  if (field.Binary) {
    if (text.size() < width) return std::string(static_cast<std::size_t>(ListedWidth(field)), ' ');
    return ListedBinaryText(field, text);
  }
  if (field.Type == "C" || field.Type == "V") return page.ToScreen(text);
  if (field.Type == "L") return std::string(text);
  if (field.Type == "D") {
    std::string date = Mid(text, 5, 2) + "/" + Mid(text, 7, 2) + "/" + Mid(text, 3, 2);
    if (date.size() > width) date.resize(width);  // a date field too narrow for its slashes
    return date;
  }
  const std::string pattern = ColumnFormat(field);  // error 5 first, whatever the text
  std::string number(text);
  if (const std::size_t percent = number.find('%'); percent != std::string::npos) {
    number[percent] = ' ';
  }
  const double value = FieldNumber(number);
  if (std::isfinite(value)) {
    if (!HoldsDigit(number)) return std::string(width, ' ');
    if (std::optional<std::string> listed = DecimalColumnText(number, field)) return *listed;
    return OverflowText(value, width);
  }
  std::string listed = FormatNumber(pattern, value);
  if (listed.size() > width || !std::isfinite(value)) listed = OverflowText(value, width);
  return listed;
}

std::string CutToColumn(std::string text, std::size_t column) {
  if (text.size() <= column) return text;
  const bool goes_on = text.find_first_not_of(' ', column) != std::string::npos;
  text.resize(column);
  if (goes_on && column > 0) text.back() = kCutMark;
  return text;
}

}  // namespace lv::db
