/*
 * Turns the block number held in a table's memo field into the text a listing shows.
 * ListedMemoField parses the number, asks MemoFile::Text for the stored bytes and has
 * ListedMemoText fit them to the column, falling back to the number itself when no text comes
 * back. The MemoFile constructor settles the block size once, and Text multiplies by it to find a
 * memo. File contents are read through Bytes, which shortens a read at the file's end, so its
 * callers check the size they got.
 */
#include "db/memo_file.h"

#include <algorithm>
#include <cstring>

namespace lv::db {

namespace {

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Goes from the highest byte down, so the bytes 00 02 with a count of 2 give 0x0200, 512. The
// caller makes sure that at + count stays within the bytes.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i > 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i - 1]);
  }
  return value;
}

constexpr std::size_t kHeaderBytes = 512;
constexpr std::uint32_t kDbaseBlock = 512;

}  // namespace

// Both extensions are returned whatever the version; the version decides their order and which
// dBASE format a .dbt is read in.
MemoCandidates MemoCandidatesFor(std::uint8_t table_version) {
  const MemoCandidate fpt{".fpt", MemoFormat::kFoxPro};
  const MemoFormat dbt_format =
      table_version == 0x8B || table_version == 0xCB ? MemoFormat::kDbase4 : MemoFormat::kDbase3;
  const MemoCandidate dbt{".dbt", dbt_format};
  const bool foxpro = IsVisualFoxPro(table_version) || table_version == 0xF5;
  return foxpro ? MemoCandidates{fpt, dbt} : MemoCandidates{dbt, fpt};
}

std::string MemoFileName(std::string_view table_name, std::string_view extension) {
  const std::size_t part = table_name.find_last_of(":\\/");
  const std::size_t part_start = part == std::string_view::npos ? 0 : part + 1;
  // A dot before the last separator belongs to a folder: "A.B\SET1" has no extension to replace,
  // so the new one is appended.
  std::size_t dot = table_name.rfind('.');
  if (dot == std::string_view::npos || dot < part_start) dot = table_name.size();
  return std::string(table_name.substr(0, dot)) + std::string(extension);
}

std::optional<std::uint32_t> MemoBlockNumber(std::string_view text, bool binary) {
  if (binary && text.size() == 4) return LittleEndian(text, 0, 4);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const std::size_t last = text.find_last_not_of(' ');
  std::uint64_t number = 0;
  for (std::size_t i = first; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Checked after each digit, so the 64-bit number cannot wrap however long the text is.
    if (number > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

MemoFile::MemoFile(BlockFile& file, MemoFormat format) : file_(file), format_(format) {
  const std::string header = Bytes(0, kHeaderBytes);
  if (header.size() < 32) {
    // Size 0 makes Text refuse every block. A dBASE III file with a long enough header keeps the
    // member's default of 512.
    block_size_ = 0;
  } else if (format_ == MemoFormat::kFoxPro) {
    block_size_ = (static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[6])) << 8) |
                  static_cast<std::uint8_t>(header[7]);
  } else if (format_ == MemoFormat::kDbase4) {
    const std::uint32_t size = LittleEndian(header, 20, 2);
    block_size_ = size != 0 ? size : kDbaseBlock;
  }
}

std::string MemoFile::Bytes(std::uint64_t offset, std::size_t count) {
  const std::uint64_t size = file_.Size();
  if (offset >= size) return {};
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    // ReadBlock counts blocks from 1, while offsets start at 0.
    const auto k = static_cast<std::int64_t>(at / kBlockSize) + 1;
    const auto within = static_cast<std::size_t>(at % kBlockSize);
    const std::size_t n = std::min<std::size_t>(kBlockSize - within, count - done);
    const Block block = file_.ReadBlock(k);
    std::memcpy(bytes.data() + done, block.data() + within, n);
    done += n;
  }
  return bytes;
}

std::optional<std::string> MemoFile::Text(std::uint32_t block, std::size_t limit) {
  // Block 0 is the file's header; a block size below 8 holds no memo's beginning.
  if (block == 0 || block_size_ < 8) return std::nullopt;
  // Widened before multiplying: a large block number times the block size can exceed 32 bits.
  const std::uint64_t start = static_cast<std::uint64_t>(block) * block_size_;
  const std::uint64_t size = file_.Size();
  if (start >= size) return std::nullopt;
  if (format_ == MemoFormat::kDbase3) {
    // The text runs to the first pair of 0x1A bytes, or to the end of the file.
    std::string text = Bytes(start, limit + 1);
    // The one byte read beyond the limit lets a pair that straddles it be found: with a limit of
    // 10 and a 9-byte text, the pair fills bytes 9 and 10, counted from 0.
    const std::size_t end = text.find("\x1A\x1A");
    if (end != std::string::npos) text.resize(end);
    if (text.size() > limit) text.resize(limit);
    return text;
  }
  const std::string head = Bytes(start, 8);
  if (head.size() < 8) return std::nullopt;
  std::uint64_t length = 0;
  if (format_ == MemoFormat::kFoxPro) {
    if (BigEndian32(head, 0) != 1) return std::nullopt;  // a picture or an object: no text
    length = BigEndian32(head, 4);
  } else {
    // The count of 4 is needed because the marker ends in a zero byte, where a plain C string
    // would stop.
    if (head.compare(0, 4, "\xFF\xFF\x08\x00", 4) != 0) return std::nullopt;
    length = LittleEndian(head, 4, 4);
    if (length < 8) return std::nullopt;
    // The stored length includes the 8-byte head: 20 means 12 bytes of text.
    length -= 8;
  }
  // The full length must fit in the file even when the limit asks for less.
  if (start + 8 + length > size) return std::nullopt;
  std::string text =
      Bytes(start + 8, static_cast<std::size_t>(std::min<std::uint64_t>(length, limit)));
  if (format_ == MemoFormat::kDbase4) {
    // Some writers end the text before its length with 0x1A or 0x1F.
    const std::size_t end = text.find_first_of("\x1A\x1F");
    if (end != std::string::npos) text.resize(end);
  }
  return text;
}

// Line ends are flattened before decoding, so "A", CR LF, "B" in a width of 5 becomes "A B" and
// two blanks.
std::string ListedMemoText(std::string_view stored, const CodePage& page, std::size_t width) {
  std::string flat;
  flat.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(stored[i]);
    if (c == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') ++i;  // one line end
    flat += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  std::string listed = CutToColumn(page.ToScreen(flat), width);
  listed.resize(width, ' ');
  return listed;
}

bool IsMemoField(const FieldInfo& field) {
  return field.Type == "M" || field.Type == "G" || field.Type == "P";
}

std::string ListedMemoField(const FieldInfo& field, std::string_view text, const DatabaseInfo& info,
                            MemoFile* memo) {
  const auto width = static_cast<std::size_t>(std::max(field.Width, 0));
  const std::optional<std::uint32_t> block = MemoBlockNumber(text, IsVisualFoxPro(info.Version));
  if (!block) return ListedFieldText(field, text);  // no block number: as any number field
  if (*block == 0) return std::string(width, ' ');
  if (memo) {
    // Enough bytes for the column and the sign that the text goes on, line ends counted twice.
    if (std::optional<std::string> stored = memo->Text(*block, 2 * width + 2)) {
      return ListedMemoText(*stored, info.Page, width);
    }
  }
  // Type N has the block number laid out as a numeric field of the same width.
  const FieldInfo number{.Name = field.Name, .Type = "N", .Width = field.Width};
  return ListedFieldText(number, std::to_string(*block));
}

}  // namespace lv::db
