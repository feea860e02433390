// The memo file beside a table: the texts of its memo fields, kept in blocks of their own.
//   .dbt (dBASE III): 512-byte blocks, a text runs to the first pair of 0x1A bytes.
//   .dbt (dBASE IV): blocks of the size in header bytes 20-21; a block begins FF FF 08 00 and
//        the memo's length (little-endian, the 8 bytes counted).
//   .fpt (FoxPro, Visual FoxPro): blocks of the size in header bytes 6-7; a block begins with
//        the memo's type (1: text) and length, both big-endian.
// Pure format code on a BlockFile, like the table's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/code_pages.h"
#include "db/dbf_format.h"
#include "platform/files.h"

namespace lv::db {

enum class MemoFormat { kDbase3, kDbase4, kFoxPro };

// The memo file extensions to look for beside a table of this version, the likelier first.
// Each comes with the format its memos are in.
struct MemoCandidate {
  const char* extension;
  MemoFormat format;
};
struct MemoCandidates {
  MemoCandidate first;
  MemoCandidate second;
};
MemoCandidates MemoCandidatesFor(std::uint8_t table_version);

// The table's name with its last part's extension replaced ("DATA\SET1.dbf" -> "DATA\SET1.fpt").
std::string MemoFileName(std::string_view table_name, std::string_view extension);

// The block number a memo field's text holds: its digits (blanks around them; all blanks, or 0,
// for no memo), or in a Visual FoxPro table's 4-byte field a little-endian number. Nullopt when
// the text is neither.
std::optional<std::uint32_t> MemoBlockNumber(std::string_view text, bool binary);

class MemoFile {
 public:
  MemoFile(BlockFile& file, MemoFormat format);

  // At most `limit` bytes of the text of the memo at `block` (from 1). Nullopt when the file
  // cannot hold it: a block beyond its end, a block that is not a memo's beginning, a length that
  // runs past the end, a header without a sound block size, or a FoxPro memo that is no text (a
  // picture or an object).
  std::optional<std::string> Text(std::uint32_t block, std::size_t limit);

 private:
  std::string Bytes(std::uint64_t offset, std::size_t count);
  BlockFile& file_;
  MemoFormat format_;
  std::uint32_t block_size_ = 512;  // 0: no sound block size
};

// A memo's text as a listing shows it in a column of `width`: decoded from the table's code page,
// each line end (CR LF, CR or LF) and any other control character a blank, padded with blanks
// to the width or cut to it with the cut mark (as CutToColumn cuts).
std::string ListedMemoText(std::string_view stored, const CodePage& page, std::size_t width);

// Memo fields: type M, and the general and picture fields (G, P) of FoxPro.
bool IsMemoField(const FieldInfo& field);

// How a listing shows a memo field's stored text (its block number): the memo's text from
// `memo` as ListedMemoText shows it; blanks for no memo (block 0 or blanks); the block number
// as a number in the field's width when there is no memo file (`memo` null) or it cannot give
// that memo's text.
std::string ListedMemoField(const FieldInfo& field, std::string_view text, const DatabaseInfo& info,
                            MemoFile* memo);

}  // namespace lv::db
