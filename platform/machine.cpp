/*
 * Turns the programs' calls into work on the screen model, the console, the host's files and a map
 * of numbered channels. Output goes into the screen model, and WaitKey presents it before it
 * waits. To open a file, its DOS name becomes a host path, the host opens it, and Open enters a
 * channel that owns the resulting reader, writer or block file; later calls find it through
 * Existing and Use. Closing takes a channel out of the map before flushing or committing it, so a
 * failure cannot leave the number occupied. Errors travel as RuntimeError, and EndProgram leaves
 * by throwing ProgramExit.
 */
#include "platform/machine.h"

#include <cstdio>
#include <optional>

#include "platform/cp437.h"

namespace lv {

// An open file channel: one of the three kinds of file.
struct Machine::Channel {
  // Declaring the deleted copy constructor suppresses the implicit default one, which Open needs.
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // A replacement still here was never completed: it goes, and the old file stays.
  ~Channel() { DropReplacement(); }

  // The new content is held apart until Commit: dropping it leaves the file as it was.
  void DropReplacement() noexcept {
    // Makes the call harmless for other channels and after a commit, so Discard and the destructor
    // can call it without checking.
    if (!replacing) return;
    if (blocks) blocks->DiscardPending();
    blocks.reset();
    replacing = false;
  }

  // Each opening method fills just one of these three; the others stay null, which is how Use
  // recognises a call for the wrong kind of file.
  std::unique_ptr<TextReader> reader;
  std::unique_ptr<TextWriter> writer;
  std::unique_ptr<BlockFile> blocks;
  bool replacing = false;  // `blocks` is the new content of a file (FileSystem::OpenReplacement)
};

namespace {

constexpr int kMaxChannel = 255;
constexpr std::size_t kMaxLineLength = 255;

}  // namespace

// The parameter has been moved from by the time the console is built, so the folder is read from
// options_.
Machine::Machine(Device& device, Host& host, MachineOptions options)
    : device_(device),
      host_(host),
      options_(std::move(options)),
      console_(device_, screen_, host_.Files(), options_.current_dir) {}

Machine::~Machine() {
  // Pending writes reach their files; errors no longer have anyone to report to. A replacement
  // still open was never completed (the program was interrupted): the old file stays.
  channels_.clear();
}

// --- text screen -----------------------------------------------------------------------------

void Machine::WriteNumber(double value) { Write(NumberText(static_cast<float>(value)) + " "); }
// Whole numbers skip the narrowing to float of the other overload, which is exact only up to
// 16777216. A plain int argument is ambiguous between the two and needs a cast.
void Machine::WriteNumber(long long value) { Write(NumberText(value) + " "); }

// Only the right edge is checked here. With 80 columns, "ABCDE" at column 78 writes A, B and C and
// stops at D.
void Machine::PutText(int row, int column, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    if (c > screen_.Info().columns) break;
    screen_.PutCell(row, c, static_cast<std::uint8_t>(text[i]), attr);
  }
}

// --- keyboard --------------------------------------------------------------------------------

Key Machine::PollKey() { return console_.PollKey(); }

Key Machine::WaitKey() {
  console_.Present();
  return console_.WaitKey();
}

// An empty key means that nothing is pending, which ends the loop.
void Machine::FlushKeys() {
  while (!PollKey().empty()) {
  }
}

std::string Machine::ReadLine(std::string_view prompt, bool keep_in_row) {
  Write(prompt);
  const bool was_visible = screen_.CursorVisible();
  screen_.SetCursorVisible(true);
  std::string line;
  // Pre: the line is not empty. Takes back one character from both the line and the screen,
  // crossing to the row above when needed: with 80 columns, from row 5 column 1 it blanks row 4
  // column 80.
  auto erase_last = [&] {
    line.pop_back();
    int row = screen_.CursorRow(), column = screen_.CursorColumn() - 1;
    if (column < 1) {
      // At the top left corner no cell lies before the cursor, so only the line gets shorter.
      if (row == 1) return;
      --row;
      column = screen_.Info().columns;
    }
    screen_.MoveCursor(row, column);
    screen_.Write(" ", false);
    // Writing the blank moved the cursor on; the next character belongs in the cell just cleared.
    screen_.MoveCursor(row, column);
  };
  for (;;) {
    Key key = WaitKey();
    if (key == keys::kEnter) break;
    if (IsExtended(key) || key.empty()) continue;
    // Unsigned, so that characters 128 to 255 pass the test for 32 and above instead of turning
    // negative.
    auto code = static_cast<unsigned char>(key[0]);
    if (key == keys::kBackspace) {
      if (!line.empty()) erase_last();
    } else if (key == keys::kEsc) {
      while (!line.empty()) erase_last();
    } else if (code >= 32) {
      // The last column stays free for the cursor: starting at column 1 of 80, 79 characters fit
      // and the next one beeps.
      bool row_full = keep_in_row && screen_.CursorColumn() >= screen_.Info().columns;
      if (row_full || line.size() >= kMaxLineLength) {
        Beep();
        continue;
      }
      line += static_cast<char>(code);
      screen_.Write(std::string(1, static_cast<char>(code)), false);
    }
  }
  screen_.Write("", true);
  screen_.SetCursorVisible(was_visible);
  return line;
}

// --- graphics --------------------------------------------------------------------------------

std::uint8_t Machine::PenColour(int colour) const {
  // The mode is checked first, so the text mode refuses even a valid or default colour. In a mode
  // of four colours, 0 to 3 pass, 4 is an error and -1 gives the default.
  const ModeInfo& info = screen_.Info();
  if (info.mode == 0) throw RuntimeError(kIllegalFunctionCall, "graphics in the text mode");
  if (colour < 0) return static_cast<std::uint8_t>(info.default_colour);
  if (colour >= info.colours)
    throw RuntimeError(kIllegalFunctionCall, "colour " + std::to_string(colour) + " not in mode");
  return static_cast<std::uint8_t>(colour);
}

void Machine::DrawLine(int x1, int y1, int x2, int y2, int colour) {
  // The lv:: is needed because the member of the same name hides the free function. PenColour runs
  // before the drawing starts, so a bad colour leaves the pixels unchanged.
  lv::DrawLine(screen_.Pixels(), screen_.GraphicsPen(), x1, y1, x2, y2, PenColour(colour));
  screen_.Touch();
}

void Machine::SetPoint(int x, int y, int colour) {
  lv::SetPoint(screen_.Pixels(), screen_.GraphicsPen(), x, y, PenColour(colour));
  screen_.Touch();
}

void Machine::DrawPath(std::string_view commands) {
  lv::DrawPath(screen_.Pixels(), screen_.GraphicsPen(), commands, PenColour(-1));
  screen_.Touch();
}

void Machine::FillArea(int x, int y, const Tile& tile, int border_colour) {
  // The area is filled in the mode's default colour; a negative border colour makes the border
  // that same colour.
  std::uint8_t fill = PenColour(-1);
  lv::FillArea(screen_.Pixels(), x, y, tile, fill, PenColour(border_colour));
  screen_.Touch();
}

// Returns -1 for a point outside the plane, so callers can tell it from colour 0.
int Machine::PointColour(int x, int y) const {
  const PixelPlane& plane = screen_.Pixels();
  return plane.Contains(x, y) ? plane.At(x, y) : -1;
}

// --- sound -----------------------------------------------------------------------------------

void Machine::Beep() { console_.Beep(); }

void Machine::PlayTune(std::string_view music) {
  // Parsing comes first because it updates music_: an MB in this string already applies to this
  // tune, and octave, tempo and length carry over to the next one.
  std::vector<Note> notes = ParseMusic(music, music_);
  console_.PlayTune(music, notes, music_.foreground);
}

// --- files -----------------------------------------------------------------------------------

std::string Machine::HostPathOf(std::string_view name) {
  return HostPath(host_.Files(), options_.current_dir, name);
}

FileStatus Machine::StatusOf(std::string_view name) {
  return host_.Files().Status(HostPathOf(name));
}

// Claims the number with an empty channel; the caller must fill in one part or erase the entry.
Machine::Channel& Machine::Open(int channel) {
  if (channel < 1 || channel > kMaxChannel) throw RuntimeError(kBadFileNumber);
  if (channels_.count(channel) != 0) throw RuntimeError(kFileAlreadyOpen);
  return *(channels_[channel] = std::make_unique<Channel>());
}

void Machine::OpenTextRead(int channel, std::string_view name) {
  const std::string path = HostPathOf(name);
  // A device or a FIFO would be read for ever, or wait for a writer; a huge file would fill the
  // memory: none of them is a text file the programs can read.
  const FileStatus status = host_.Files().Status(path);
  // A missing file passes this test and the next, leaving the host's Open to report it.
  if (status.kind == FileStatus::Kind::kFolder || status.kind == FileStatus::Kind::kOther) {
    throw RuntimeError(kPathFileAccessError, path + ": not a file");
  }
  if (status.kind == FileStatus::Kind::kFile && status.size > kTextFileLimit) {
    throw RuntimeError(kPathFileAccessError, path + ": too large for a text file");
  }
  // The host file is opened before the number is claimed, so a failure here leaves no empty
  // channel in the map.
  auto handle = host_.Files().Open(path, OpenMode::kRead);
  Open(channel).reader = std::make_unique<TextReader>(std::move(handle));
}

void Machine::OpenTextWrite(int channel, std::string_view name) {
  auto handle = host_.Files().Open(HostPathOf(name), OpenMode::kReplace);
  Open(channel).writer = std::make_unique<TextWriter>(std::move(handle));
}

void Machine::OpenBlockFile(int channel, std::string_view name) {
  auto handle = host_.Files().Open(HostPathOf(name), OpenMode::kReadWrite);
  Open(channel).blocks = std::make_unique<BlockFile>(std::move(handle));
}

void Machine::OpenBlockRead(int channel, std::string_view name) {
  auto handle = host_.Files().Open(HostPathOf(name), OpenMode::kRead);
  Open(channel).blocks =
      std::make_unique<BlockFile>(std::move(handle), BlockFile::Access::kReadOnly);
}

void Machine::OpenBlockReplacement(int channel, std::string_view name) {
  const std::string path = HostPathOf(name);
  // The number is claimed first, so one that is out of range or in use is refused before any
  // replacement is begun.
  Channel& opened = Open(channel);
  try {
    opened.blocks = std::make_unique<BlockFile>(host_.Files().OpenReplacement(path));
    // Set only once the block file exists, since Commit uses `blocks` without a null check.
    opened.replacing = true;
  } catch (...) {
    // Without this the empty channel would keep the number, and the next attempt would fail with
    // kFileAlreadyOpen.
    channels_.erase(channel);
    throw;
  }
}

namespace {
// Reading a line from a channel opened by OpenTextWrite finds a null reader and ends here with
// kBadFileMode; a channel that is not open has already failed in Existing with kBadFileNumber.
template <typename T>
T& Use(const std::unique_ptr<T>& part) {
  if (!part) throw RuntimeError(kBadFileMode);
  return *part;
}
}  // namespace

Machine::Channel& Machine::Existing(int channel) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) throw RuntimeError(kBadFileNumber);
  return *it->second;
}

std::string Machine::ReadLineFrom(int channel) { return Use(Existing(channel).reader).ReadLine(); }
std::string Machine::ReadItemText(int channel) {
  return Use(Existing(channel).reader).ReadItemText();
}
double Machine::ReadItemNumber(int channel) {
  return Use(Existing(channel).reader).ReadItemNumber();
}
bool Machine::AtEnd(int channel) { return Use(Existing(channel).reader).AtEnd(); }
void Machine::WriteLineTo(int channel, std::string_view text) {
  Use(Existing(channel).writer).WriteLine(text);
}
Block Machine::ReadBlock(int channel, std::int64_t k) {
  return Use(Existing(channel).blocks).ReadBlock(k);
}
void Machine::WriteBlock(int channel, std::int64_t k, const Block& block) {
  Use(Existing(channel).blocks).WriteBlock(k, block);
}
BlockFile& Machine::Blocks(int channel) { return Use(Existing(channel).blocks); }

void Machine::Close(int channel) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  // Ownership leaves the map before anything can throw. CloseAll depends on this: its loop ends
  // only because each Close removes its channel even when it fails.
  std::unique_ptr<Channel> closing = std::move(it->second);
  channels_.erase(it);
  if (closing->replacing) {
    Commit(*closing);
    return;
  }
  // Flushed explicitly so that a failed write reaches the caller as an error.
  if (closing->writer) closing->writer->Flush();
  if (closing->blocks) closing->blocks->Flush();
}

// Pre: the channel holds a replacement. Whatever happens, it holds none afterwards.
void Machine::Commit(Channel& channel) {
  // A write that failed was reported where it failed: the new file is incomplete and goes.
  if (channel.blocks->Failed()) {
    channel.DropReplacement();
    return;
  }
  try {
    // The new content takes the old file's place.
    channel.blocks->Sync();
    channel.blocks.reset();
    // With the flag cleared, the channel's destructor no longer treats the content as something to
    // drop.
    channel.replacing = false;
  } catch (...) {
    channel.DropReplacement();
    throw;
  }
}

void Machine::Discard(int channel) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  std::unique_ptr<Channel> closing = std::move(it->second);
  channels_.erase(it);
  // For a replacement this also empties `blocks`, so the flush below passes it by; other channels
  // are untouched here and flushed as usual.
  closing->DropReplacement();
  try {
    if (closing->writer) closing->writer->Flush();
    if (closing->blocks) closing->blocks->Flush();
  } catch (const RuntimeError&) {
    // Discarding never fails.
  }
}

void Machine::CloseAll() {
  // Every channel is closed even when flushing one fails; the first failure is reported.
  std::optional<RuntimeError> first_error;
  while (!channels_.empty()) {
    try {
      Close(channels_.begin()->first);
    } catch (const RuntimeError& error) {
      // The map is ordered by number, so the error kept is that of the lowest channel that failed.
      if (!first_error) first_error = error;
    }
  }
  if (first_error) throw *first_error;
}

void Machine::ListFiles(std::string_view pattern) {
  std::vector<std::string> names = MatchingFiles(host_.Files(), options_.current_dir, pattern);
  if (names.empty()) throw RuntimeError(kFileNotFound, "no file matches " + std::string(pattern));
  constexpr int kColumnWidth = 18;
  for (const std::string& host_name : names) {
    // Converted before measuring, because widths count screen cells: code page 437 has one byte
    // for each, while UTF-8 may use several.
    std::string name = cp437::FromUtf8(host_name);
    // Rounds up to whole columns with at least one blank after the name: 12 characters take 18
    // cells, and 18 take 36.
    int width = (static_cast<int>(name.size()) / kColumnWidth + 1) * kColumnWidth;
    // After four cells of 18 the cursor is at column 73, and 72 + 18 exceeds 80, so a new row
    // starts. A cell too wide for any row gets no empty line before it when the cursor is already
    // at column 1.
    if (screen_.CursorColumn() > 1 && screen_.CursorColumn() - 1 + width > kScreenColumns)
      WriteLine();
    std::string cell = name + std::string(width - name.size(), ' ');
    // A name of 75 characters gives a cell of 90, cut to 80 with only blanks lost; beyond 80
    // characters the name itself is cut.
    if (cell.size() > kScreenColumns) cell.resize(kScreenColumns);
    Write(cell);
  }
  if (screen_.CursorColumn() > 1) WriteLine();
}

// --- programs --------------------------------------------------------------------------------

void Machine::StartProgram(const std::string& name) {
  if (HasControlCharacter(name)) throw RuntimeError(kBadFileName, "a control character in " + name);
  // The look-up precedes CloseAll, so after a wrong name the calling program goes on with its
  // channels still open.
  std::optional<std::string> program = host_.FindProgram(options_.current_dir, name);
  if (!program) throw RuntimeError(kFileNotFound, "program " + name + " not found");
  try {
    CloseAll();
  } catch (const RuntimeError&) {
    // The files were closed; the program starts all the same.
  }
  console_.WithDeviceHandedOver(HandOver::kProgram, [&] { host_.StartProgram(*program, name); });
  // Reached only when the host's StartProgram came back, which means the start failed; the
  // channels are closed by then.
  throw RuntimeError(kFileNotFound, "program " + name + " could not be started");
}

// Unlike StartProgram, this leaves the channels open and returns the command's result to the
// caller.
int Machine::RunCommand(const std::string& line) {
  return console_.WithDeviceHandedOver(
      HandOver::kCommand, [&] { return host_.RunCommand(line, device_.CommandStreams()); });
}

void Machine::EndProgram(int status) {
  try {
    CloseAll();
  } catch (const RuntimeError&) {
    // Ending anyway: nothing is left to report to.
  }
  // Leaving by exception rather than std::exit lets destructors run as the stack unwinds.
  throw ProgramExit{status};
}

// --- numbers and time ------------------------------------------------------------------------

std::string Machine::Today() {
  std::tm date = device_.LocalTime();
  char text[48];
  // tm_mon counts from 0 and tm_year from 1900: month 2, day 5, year 124 gives "03-05-2024".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.tm_mon + 1, date.tm_mday,
                date.tm_year + 1900);
  return text;
}

std::uint16_t Machine::TimerTicks() {
  // A hair above the product, so whole tick counts survive the round trip through seconds.
  auto ticks = static_cast<long long>(device_.SecondsSinceMidnight() * kTimerTicksPerSecond + 1e-6);
  // The count wraps about once an hour: at 18.2 ticks a second, 3601 seconds make 65538, returned
  // as 2. Masking a wide integer keeps this defined, where converting an oversized double straight
  // to 16 bits would not be.
  return static_cast<std::uint16_t>(ticks & 0xFFFF);
}

}  // namespace lv
