// DOS names, text files and block files, over the FileSystem seam.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/dos_text.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace lv {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using dos_text::AsciiUpper;

}  // namespace

// --- the seam's defaults -------------------------------------------------------------------

FileStatus FileSystem::Status(const std::string& host_path) {
  try {
    std::unique_ptr<FileHandle> file = Open(host_path, OpenMode::kRead);
    return FileStatus{FileStatus::Kind::kFile, file->Size()};
  } catch (const RuntimeError& error) {
    if (error.code == kFileNotFound || error.code == kPathNotFound) return {};
    return FileStatus{FileStatus::Kind::kOther, 0};
  }
}

void FileSystem::Remove(const std::string& host_path) {
  throw RuntimeError(kPathFileAccessError, host_path + ": cannot be removed here");
}

std::unique_ptr<FileHandle> FileSystem::OpenReplacement(const std::string& host_path) {
  throw RuntimeError(kPathFileAccessError, host_path + ": cannot be replaced here");
}

void WriteWholeFile(FileSystem& fs, const std::string& host_path, std::string_view bytes) {
  std::unique_ptr<FileHandle> file = fs.Open(host_path, OpenMode::kReplace);
  try {
    file->Write(0, bytes.data(), bytes.size());
  } catch (const RuntimeError&) {
    // A full disk leaves no half-written file behind.
    file.reset();
    try {
      fs.Remove(host_path);
    } catch (const RuntimeError&) {
    }
    throw;
  }
}

std::string WriteNewFile(FileSystem& fs, const std::string& folder,
                         const std::function<std::string(int)>& name_of, int first,
                         std::string_view bytes) {
  for (int number = first;; ++number) {
    std::string name = name_of(number);
    const std::string host_path = JoinHostPath(folder, name);
    std::unique_ptr<FileHandle> file;
    try {
      file = fs.Open(host_path, OpenMode::kCreateNew);
    } catch (const RuntimeError& error) {
      // Taken since the caller looked: another program saved there first, or a link was put
      // there. Either way it is not this file's to write.
      if (error.code == kFileAlreadyExists && number < std::numeric_limits<int>::max()) continue;
      throw;
    }
    try {
      file->Write(0, bytes.data(), bytes.size());
    } catch (const RuntimeError&) {
      file.reset();
      try {
        fs.Remove(host_path);  // made by this call alone: no one else's file
      } catch (const RuntimeError&) {
      }
      throw;
    }
    return name;
  }
}

// --- DOS names -----------------------------------------------------------------------------

namespace {

// The entry of `dir` that a DOS name part means: the exact name when it exists, else one that
// differs only in case (a folder first when more parts follow, then the lowest in byte order),
// else the part as given, so that a new file keeps the case it was typed in.
std::string MatchPart(FileSystem& fs, const std::string& dir, std::string_view part,
                      bool want_folder) {
  // The exact name wins: asked for alone, without listing (and looking at) the whole folder.
  if (fs.Status(JoinHostPath(dir, part)).kind != FileStatus::Kind::kMissing) {
    return std::string(part);
  }
  std::vector<DirectoryEntry> entries;
  try {
    entries = fs.List(dir);
  } catch (const RuntimeError&) {
    return std::string(part);  // the folder is not there: the open that follows reports it
  }
  const DirectoryEntry* best = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name == part) return entry.name;
    if (!SameIgnoringCase(entry.name, part)) continue;
    // Of several that match, a folder where one is wanted, else the first name in byte order.
    const bool better = best == nullptr || (want_folder && entry.is_directory != best->is_directory
                                                ? entry.is_directory
                                                : entry.name < best->name);
    if (better) best = &entry;
  }
  return best != nullptr ? best->name : std::string(part);
}

void CheckDosName(std::string_view dos_name) {
  if (dos_name.empty()) throw RuntimeError(kBadFileName, "empty file name");
  if (HasControlCharacter(dos_name)) {
    throw RuntimeError(kBadFileName, "a control character in the file name");
  }
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    throw RuntimeError(kPathNotFound, std::string(dos_name) + ": no drives here");
  }
}

std::string ResolveName(FileSystem& fs, const std::string& root, std::string_view dos_name) {
  std::string path = IsSeparator(dos_name.front()) ? std::string("/")
                     : root.empty()                ? std::string(".")
                                                   : root;
  std::size_t pos = 0;
  while (pos < dos_name.size()) {
    while (pos < dos_name.size() && IsSeparator(dos_name[pos])) ++pos;
    std::size_t end = pos;
    while (end < dos_name.size() && !IsSeparator(dos_name[end])) ++end;
    if (end == pos) break;
    const std::string_view part = dos_name.substr(pos, end - pos);
    const bool more = end < dos_name.size();
    if (part == "." || part == "..") {
      path = JoinHostPath(path, part);
    } else {
      path = JoinHostPath(path, MatchPart(fs, path, part, more));
    }
    pos = end;
  }
  return path;
}

}  // namespace

bool HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
  });
}

std::string HostPath(FileSystem& fs, const std::string& root, std::string_view dos_name) {
  CheckDosName(dos_name);
  return ResolveName(fs, root, dos_name);
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: the last "*" seen absorbs one more character each
  // time the rest fails to match.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> MatchingFiles(FileSystem& fs, const std::string& root,
                                       std::string_view dos_pattern) {
  if (dos_pattern.empty()) return {};
  CheckDosName(dos_pattern);
  std::size_t last = dos_pattern.size();
  while (last > 0 && !IsSeparator(dos_pattern[last - 1])) --last;
  const std::string_view folder = dos_pattern.substr(0, last);
  const std::string_view name_pattern = dos_pattern.substr(last);
  const std::string host_dir =
      folder.empty() ? (root.empty() ? std::string(".") : root) : ResolveName(fs, root, folder);
  std::vector<std::pair<std::string, std::string>> found;  // upper-cased name, name
  for (DirectoryEntry& entry : fs.List(host_dir)) {
    if (entry.is_directory || !MatchesPattern(name_pattern, entry.name)) continue;
    found.emplace_back(AsciiUpper(entry.name), std::move(entry.name));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& item : found) names.push_back(std::move(item.second));
  return names;
}

// --- text files ----------------------------------------------------------------------------

namespace {

constexpr char kEndOfFile = 0x1A;
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TextReader::TextReader(std::unique_ptr<FileHandle> file, std::uint64_t limit) {
  // These are small settings files: read all of it at once.
  char chunk[4096];
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t n = file->Read(offset, chunk, sizeof chunk);
    if (n == 0) break;
    if (offset + n > limit) {
      throw RuntimeError(kPathFileAccessError,
                         "a text file of more than " + std::to_string(limit) + " bytes");
    }
    data_.append(chunk, n);
    offset += n;
  }
  // Everything from an end-of-file byte on is not part of the text.
  const std::size_t eof = data_.find(kEndOfFile);
  if (eof != std::string::npos) data_.resize(eof);
}

bool TextReader::AtEnd() const { return pos_ >= data_.size(); }

std::string TextReader::ReadLine() {
  if (AtEnd()) throw RuntimeError(kInputPastEnd, "input past end of file");
  const std::size_t begin = pos_;
  while (pos_ < data_.size() && !IsLineEnd(data_[pos_])) ++pos_;
  std::string line = data_.substr(begin, pos_ - begin);
  if (pos_ < data_.size()) {
    if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  return line;
}

void TextReader::SkipBlanksAndLineEnds() {
  while (pos_ < data_.size() && (IsBlank(data_[pos_]) || IsLineEnd(data_[pos_]))) ++pos_;
}

// Consumes one comma or one line end (CR LF, LF or CR) when one is next.
void TextReader::ConsumeSeparator() {
  if (pos_ >= data_.size()) return;
  const char c = data_[pos_];
  if (c == ',' || c == '\n') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  }
}

std::string TextReader::ReadItemText() {
  SkipBlanksAndLineEnds();
  if (AtEnd()) throw RuntimeError(kInputPastEnd, "input past end of file");
  if (data_[pos_] == '"') {
    // Quoted: everything up to the closing quote, commas included. A missing closing quote
    // ends the item at the end of its line.
    const std::size_t begin = ++pos_;
    while (pos_ < data_.size() && data_[pos_] != '"' && !IsLineEnd(data_[pos_])) ++pos_;
    std::string text = data_.substr(begin, pos_ - begin);
    if (pos_ < data_.size() && data_[pos_] == '"') ++pos_;
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    ConsumeSeparator();
    return text;
  }
  const std::size_t begin = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEnd(data_[pos_])) ++pos_;
  std::size_t end = pos_;
  while (end > begin && IsBlank(data_[end - 1])) --end;
  ConsumeSeparator();
  return data_.substr(begin, end - begin);
}

double TextReader::ReadItemNumber() {
  SkipBlanksAndLineEnds();
  if (AtEnd()) throw RuntimeError(kInputPastEnd, "input past end of file");
  const std::size_t begin = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && !IsBlank(data_[pos_]) &&
         !IsLineEnd(data_[pos_])) {
    ++pos_;
  }
  const double value = ReadNumber(std::string_view(data_).substr(begin, pos_ - begin));
  while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
  ConsumeSeparator();
  return value;
}

namespace {
// Pending text beyond this is written out at once, so a long file never sits whole in memory.
constexpr std::size_t kTextBufferLimit = 64 * 1024;
}  // namespace

TextWriter::TextWriter(std::unique_ptr<FileHandle> file) : file_(std::move(file)) {}

TextWriter::~TextWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; callers that need to see the failure call Flush first.
  }
}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
  if (this != &other) {
    try {
      Flush();
    } catch (...) {
    }
    file_ = std::move(other.file_);
    offset_ = other.offset_;
    pending_ = std::move(other.pending_);
    other.pending_.clear();
  }
  return *this;
}

void TextWriter::Write(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= kTextBufferLimit) Flush();
}

void TextWriter::WriteLine(std::string_view text) {
  pending_ += text;
  pending_ += "\r\n";
  if (pending_.size() >= kTextBufferLimit) Flush();
}

void TextWriter::Flush() {
  if (pending_.empty() || file_ == nullptr) return;
  file_->Write(offset_, pending_.data(), pending_.size());
  offset_ += pending_.size();
  pending_.clear();
}

// --- block files ---------------------------------------------------------------------------

namespace {

// The buffer window: a multiple of the block size, so no block straddles two windows, and
// large enough that sequential block writes cost one system call per window.
constexpr std::size_t kWindowSize = 64 * 1024;
static_assert(kWindowSize % kBlockSize == 0);

// Blocks whose offset would not fit a file offset are as bad as block 0.
std::uint64_t BlockOffset(std::int64_t k) {
  constexpr std::int64_t kLastBlock = std::numeric_limits<std::int64_t>::max() / kBlockSize - 1;
  if (k < 1 || k > kLastBlock) {
    throw RuntimeError(kBadRecordNumber, "bad record number " + std::to_string(k));
  }
  return static_cast<std::uint64_t>(k - 1) * kBlockSize;
}

}  // namespace

// Invariant: while window_ is loaded it mirrors file bytes [window_start_, window_start_ +
// kWindowSize): the file's bytes with what is pending written over them, and zero bytes from
// window_valid_ on (beyond the end of the file). Bytes [dirty_begin_, dirty_end_) are not yet in
// the host file.

BlockFile::BlockFile(std::unique_ptr<FileHandle> file, Access access)
    : file_(std::move(file)), access_(access) {
  size_ = file_->Size();
}

void BlockFile::CheckWritable() const {
  if (access_ == Access::kReadOnly) {
    throw RuntimeError(kBadFileMode, "the file is open for reading only");
  }
}

BlockFile::~BlockFile() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; callers that need to see the failure call Flush first.
  }
}

void BlockFile::Load(std::uint64_t window_start) {
  Flush();
  window_.assign(kWindowSize, 0);
  window_start_ = window_start;
  window_valid_ = 0;
  // size_ is never below the host file's size, so past it there is nothing to read.
  if (window_start < size_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, size_ - window_start));
    try {
      window_valid_ = file_->Read(window_start, window_.data(), want);
    } catch (...) {
      window_.clear();
      failed_ = true;
      throw;
    }
  }
}

Block BlockFile::ReadBlock(std::int64_t k) {
  const std::uint64_t offset = BlockOffset(k);
  if (window_.empty() || offset < window_start_ || offset >= window_start_ + kWindowSize) {
    Load(offset - offset % kWindowSize);
  }
  Block block;
  std::memcpy(block.data(), window_.data() + (offset - window_start_), kBlockSize);
  return block;
}

void BlockFile::WriteBlock(std::int64_t k, const Block& block) {
  CheckWritable();
  const std::uint64_t offset = BlockOffset(k);
  if (window_.empty() || offset < window_start_ || offset >= window_start_ + kWindowSize) {
    Load(offset - offset % kWindowSize);
  }
  const auto begin = static_cast<std::size_t>(offset - window_start_);
  const std::size_t end = begin + kBlockSize;
  std::memcpy(window_.data() + begin, block.data(), kBlockSize);
  if (dirty_) {
    dirty_begin_ = std::min(dirty_begin_, begin);
    dirty_end_ = std::max(dirty_end_, end);
  } else {
    dirty_ = true;
    dirty_begin_ = begin;
    dirty_end_ = end;
  }
  window_valid_ = std::max(window_valid_, end);
  size_ = std::max(size_, offset + kBlockSize);
}

void BlockFile::Truncate(std::uint64_t size) {
  CheckWritable();
  Flush();
  try {
    file_->Truncate(size);
  } catch (...) {
    failed_ = true;
    throw;
  }
  size_ = size;
  // The window may hold bytes that are now cut off: load it afresh when next needed.
  window_.clear();
  window_valid_ = 0;
}

void BlockFile::Flush() {
  if (!dirty_) return;
  // On failure the range stays pending, so a later Flush may still save it.
  try {
    file_->Write(window_start_ + dirty_begin_, window_.data() + dirty_begin_,
                 dirty_end_ - dirty_begin_);
  } catch (...) {
    failed_ = true;
    throw;
  }
  dirty_ = false;
}

void BlockFile::Sync() {
  Flush();
  try {
    file_->Sync();
  } catch (...) {
    failed_ = true;
    throw;
  }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string result = dir.empty() ? std::string(".") : dir;
  if (result.back() != '/') result += '/';
  result += name;
  return result;
}

std::size_t MemoryFile::Read(std::uint64_t offset, void* data, std::size_t size) {
  if (offset >= bytes_->size()) return 0;
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t n = std::min<std::size_t>(size, bytes_->size() - start);
  std::memcpy(data, bytes_->data() + start, n);
  return n;
}

void MemoryFile::Write(std::uint64_t offset, const void* data, std::size_t size) {
  if (offset > bytes_->max_size() - size) throw RuntimeError(kDiskFull, "memory file full");
  const auto start = static_cast<std::size_t>(offset);
  if (bytes_->size() < start + size) bytes_->resize(start + size, '\0');
  std::memcpy(bytes_->data() + start, data, size);
}

}  // namespace lv
