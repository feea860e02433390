// Files as the programs see them: DOS names mapped to the host, text files with CR LF lines and
// list items, 32-byte block files, and file listings. All host access goes through FileSystem,
// the seam that lets a test force a full disk, a read-only folder or a vanished file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv {

// --- the seam ------------------------------------------------------------------------------

// An open host file, addressed by byte offset. Failures throw RuntimeError with the classic
// numbers (61 disk full, 70 permission denied, 75 path/file access error, 57 device I/O error).
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Reads up to `size` bytes at `offset`; returns how many were there.
  virtual std::size_t Read(std::uint64_t offset, void* data, std::size_t size) = 0;
  virtual void Write(std::uint64_t offset, const void* data, std::size_t size) = 0;
  virtual std::uint64_t Size() = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  // Makes what was written reach the medium: a host may only queue a write and fail it later (a
  // full disk on a network share), and this is where that failure shows. A replacement
  // (FileSystem::OpenReplacement) takes its file's place here. The default has nothing to do.
  virtual void Sync() {}
};

// A file held in memory, its bytes shared with whoever made it (tests, the fuzz target).
class MemoryFile : public FileHandle {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override;
  void Write(std::uint64_t offset, const void* data, std::size_t size) override;
  std::uint64_t Size() override { return bytes_->size(); }
  void Truncate(std::uint64_t size) override {
    bytes_->resize(static_cast<std::size_t>(size), '\0');
  }

 private:
  std::shared_ptr<std::string> bytes_;
};

enum class OpenMode {
  kRead,       // must exist
  kReplace,    // created or emptied
  kReadWrite,  // created when missing, kept otherwise
  kCreateNew,  // made new: a name already taken, also by a link, is error 58 and is not followed
};

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
  bool is_executable = false;  // a regular file that may be run
};

// What is at a host path.
struct FileStatus {
  enum class Kind {
    kMissing,
    kFile,  // a regular file
    kFolder,
    kOther,  // a device, a FIFO, a socket: nothing a program should read as a file
  };
  Kind kind = Kind::kMissing;
  std::uint64_t size = 0;  // kFile: its bytes
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Error 53 (missing, kRead), 76 (folder missing), 70 (permission), 75 (other).
  virtual std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) = 0;
  // The entries of a folder, without "." and ".."; error 76 when it cannot be read.
  virtual std::vector<DirectoryEntry> List(const std::string& host_dir) = 0;
  // What is there, without opening it (opening a FIFO would wait for a writer). The default
  // opens the file for reading, for file systems where that costs nothing.
  virtual FileStatus Status(const std::string& host_path);
  // Removes a file. The default cannot (error 75).
  virtual void Remove(const std::string& host_path);
  // A new, empty file to become the content of `host_path` once complete: what is written to it
  // is held apart, and its Sync puts all of it in the file's place (how is the host's: see
  // PosixFileSystem); until then the file at `host_path` stays exactly as it was, and a
  // replacement destroyed without Sync leaves it so. Refused at once like an opening for writing
  // when `host_path` is a file that may not be written or a folder that may not take a new file
  // (error 70), a folder or no regular file (error 75), or in a folder that is not there (error
  // 76). The default cannot (error 75).
  virtual std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path);
};

// Creates or replaces a file with these bytes; a write that fails removes what it began.
void WriteWholeFile(FileSystem& fs, const std::string& host_path, std::string_view bytes);

// Writes these bytes as a new file of `folder`, under the first name `name_of(n)` for n = first,
// first + 1, ... that is free when the file is made (kCreateNew), so that two programs saving
// into one folder at once never write over each other nor over anything a name already leads
// to. Returns the name taken. A write that fails removes the file it made.
std::string WriteNewFile(FileSystem& fs, const std::string& folder,
                         const std::function<std::string(int)>& name_of, int first,
                         std::string_view bytes);

// --- DOS names -----------------------------------------------------------------------------

// Maps a DOS name ("DATA\TEST.dbf") to a host path below `root` (relative names) or from the
// host's root (names that begin with a separator). "\" and "/" both separate; each part is
// matched against what exists regardless of case, and a part that does not exist keeps the
// case it was given. A drive letter ("D:") names no folder here: error 76. An empty name, or one
// that holds a control character (codes 0..31 and 127: a NUL would cut the name short), is error
// 64 (bad file name).
std::string HostPath(FileSystem& fs, const std::string& root, std::string_view dos_name);

// Whether a name holds a control character: the host's calls would see such a name cut short at
// a NUL, or take it for something else, so it names no file or program.
bool HasControlCharacter(std::string_view name);

// Names compared as DOS compares them: ASCII letters without regard to case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// A host path of a name inside a folder ("" is the current folder).
std::string JoinHostPath(const std::string& dir, std::string_view name);

// Case-insensitive DOS pattern match: "*" any run of characters, "?" any one character.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The files (not folders) that match a DOS pattern such as "DATA\*.DBF", in name order.
// The folder part is resolved like HostPath; error 76 when it cannot be read.
std::vector<std::string> MatchingFiles(FileSystem& fs, const std::string& root,
                                       std::string_view dos_pattern);

// --- text files ----------------------------------------------------------------------------

// The text files the programs read are small settings files, read whole at once; a file larger
// than this is no settings file.
inline constexpr std::uint64_t kTextFileLimit = 1 << 20;

// A text file open for reading: lines end in CR LF (a lone LF is accepted); a 0x1A byte ends
// the file.
class TextReader {
 public:
  // Reads the whole file; error 75 when it holds more than `limit` bytes (reading stops there,
  // so a file that grows while it is read costs no more).
  explicit TextReader(std::unique_ptr<FileHandle> file, std::uint64_t limit = kTextFileLimit);
  bool AtEnd() const;
  // The rest of the line, without its line end. Error 62 at the end of the file.
  std::string ReadLine();
  // List items: leading blanks and line ends are skipped; an item ends at a comma or a line end
  // (the separator is consumed); a text item in double quotes may hold commas; a number item
  // also ends at a blank (blanks up to a following comma are consumed with it).
  // Error 62 when the file ends before an item begins.
  std::string ReadItemText();
  double ReadItemNumber();

 private:
  void SkipBlanksAndLineEnds();
  void ConsumeSeparator();
  std::string data_;
  std::size_t pos_ = 0;
};

// A text file open for writing (created or replaced). Lines end in CR LF. Writes are buffered:
// Flush writes what is pending and reports a failure; the destructor flushes too but swallows
// errors, so call Flush first where a failure must be seen.
class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<FileHandle> file);
  ~TextWriter();
  TextWriter(TextWriter&& other) noexcept = default;
  TextWriter& operator=(TextWriter&& other) noexcept;
  void WriteLine(std::string_view text);
  void Write(std::string_view text);
  void Flush();

 private:
  std::unique_ptr<FileHandle> file_;
  std::uint64_t offset_ = 0;
  std::string pending_;
};

// --- block files ---------------------------------------------------------------------------

inline constexpr int kBlockSize = 32;
using Block = std::array<std::uint8_t, kBlockSize>;

// A file seen as 32-byte blocks numbered from 1: block k holds bytes 32(k-1) .. 32k-1. Reads
// and writes go through a buffer, so a block costs no system call of its own; Flush (and the
// destructor) write what is pending. A block that reaches past the end of the file reads as
// the bytes that exist followed by zero bytes; writing a block past the end extends the file.
class BlockFile {
 public:
  // A file open for reading only refuses every write: writing to it is a program error
  // (error 54, bad file mode), and the host file is never opened for writing.
  enum class Access { kReadWrite, kReadOnly };
  explicit BlockFile(std::unique_ptr<FileHandle> file, Access access = Access::kReadWrite);
  ~BlockFile();
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  Block ReadBlock(std::int64_t k);
  void WriteBlock(std::int64_t k, const Block& block);
  // Bytes in the file, including what is pending in the buffer.
  std::uint64_t Size() const { return size_; }
  // Cuts (or extends with zero bytes) the file to `size` bytes.
  void Truncate(std::uint64_t size);
  void Flush();
  // Flush, then make the host file's content reach the medium (FileHandle::Sync).
  void Sync();
  // Forgets what is pending without writing it, for a file about to be dropped.
  void DiscardPending() { dirty_ = false; }
  // Whether a read, write or resize of the host file has failed: the file may then hold other
  // bytes than those written.
  bool Failed() const { return failed_; }

 private:
  void Load(std::uint64_t window_start);
  void CheckWritable() const;
  std::unique_ptr<FileHandle> file_;
  Access access_;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_start_ = 0;  // file offset of window_[0]
  std::size_t window_valid_ = 0;    // bytes of window_ that mirror or replace the file
  bool dirty_ = false;
  std::size_t dirty_begin_ = 0, dirty_end_ = 0;
  bool failed_ = false;
};

}  // namespace lv
