// The machine as the programs see it: the service layer. It owns the screen model, the open
// files, the music state, the random generator and the error handlers; it reaches the user
// through the console over a device, and the host's files and programs through the host. No
// code above this layer knows which device or host it runs on.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/music.h"
#include "platform/numbers.h"
#include "platform/screen.h"

namespace lv {

struct MachineOptions {
  // The current directory: relative file names, file listings, program look-ups and screen
  // pictures start here.
  std::string current_dir = ".";
};

class Machine {
 public:
  Machine(Device& device, Host& host, MachineOptions options = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- text screen ----------------------------------------------------------------------------
  void ClearScreen() { screen_.Clear(); }
  // Rows 1..25, columns 1..80 (error 5 otherwise).
  void MoveCursor(int row, int column) { screen_.MoveCursor(row, column); }
  void MoveCursor(int row, int column, bool shown) {
    screen_.MoveCursor(row, column);
    screen_.SetCursorVisible(shown);
  }
  void ShowCursor(bool shown) { screen_.SetCursorVisible(shown); }
  int CursorRow() const { return screen_.CursorRow(); }
  int CursorColumn() const { return screen_.CursorColumn(); }
  void SetColours(int foreground, int background) { screen_.SetColours(foreground, background); }
  // Writes code page 437 text at the cursor, with or without a line end.
  void Write(std::string_view text) { screen_.Write(std::string(text), false); }
  void WriteLine(std::string_view text = {}) { screen_.Write(std::string(text), true); }
  // A number written as a number: its NumberText followed by one blank.
  void WriteNumber(double value);
  void WriteNumber(long long value);
  std::uint8_t CellCharacter(int row, int column) const {
    return screen_.CellCharacter(row, column);
  }
  // Writes text at a row and column with its own attribute, straight into the screen: the
  // cursor does not move and nothing scrolls; cells beyond column 80 are not written.
  void PutText(int row, int column, std::string_view text, std::uint8_t attr);
  void SetScreenMode(int mode) { screen_.SetMode(mode); }
  int ScreenModeInForce() const { return screen_.Mode(); }
  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }
  // What the screen mode in force offers: its columns, colours and drawing colour.
  const ModeInfo& ScreenInfo() const { return screen_.Info(); }
  // Shows the screen model now, for a long step that reads no key and still wants the user to
  // see what it is doing.
  void Present() { console_.Present(); }
  // What the window or terminal title names: the subject of the work ("" for none).
  void SetTitle(std::string_view subject) { device_.SetTitle(subject); }
  // Where the screen pictures of the print-screen key go (snapshot files until this is called).
  void SetPictureWriter(std::shared_ptr<PictureWriter> pictures) {
    console_.SetPictureWriter(std::move(pictures));
  }

  // --- keyboard -------------------------------------------------------------------------------
  Key PollKey();
  // Waits (without spinning) until a key comes.
  Key WaitKey();
  // Empties the keyboard buffer: polls until no key is pending.
  void FlushKeys();
  // Shows the prompt, echoes and edits a line at the cursor until Enter, which moves to the
  // next line. Backspace removes the last character; Esc clears the line. With keep_in_row,
  // typing stops at column 80 (further keys beep) instead of going on in the next row.
  std::string ReadLine(std::string_view prompt = {}, bool keep_in_row = false);

  // --- graphics (pen colour: the mode's default when colour < 0) ------------------------------
  void DrawLine(int x1, int y1, int x2, int y2, int colour = -1);
  void SetPoint(int x, int y, int colour = -1);
  void DrawPath(std::string_view commands);
  void FillArea(int x, int y, const Tile& tile, int border_colour);
  int PointColour(int x, int y) const;

  // --- sound ----------------------------------------------------------------------------------
  void Beep();
  void PlayTune(std::string_view music);

  // --- files: channels 1..15, as the programs number them -------------------------------------
  // Error 53 when missing; error 75 for anything but a regular file of at most kTextFileLimit
  // bytes (a folder, a device, a FIFO), found before anything is read.
  void OpenTextRead(int channel, std::string_view name);
  void OpenTextWrite(int channel, std::string_view name);  // created or replaced
  void OpenBlockFile(int channel, std::string_view name);  // created when missing
  // A block file for reading only: error 53 when missing; the host file is opened for reading,
  // so a file that cannot be written can still be read, and a write to it is error 54.
  void OpenBlockRead(int channel, std::string_view name);
  // A new, empty block file that replaces the named one only when it is complete: it is held
  // apart, and Close puts it in the named file's place once every write has succeeded (see
  // FileSystem::OpenReplacement). Until then the file of that name stays exactly as it was; the
  // new one is dropped when a write fails, when the channel is discarded, and when the machine
  // ends with it still open (the program was interrupted). Refused (error 70) when the named
  // file may not be written.
  void OpenBlockReplacement(int channel, std::string_view name);
  std::string ReadLineFrom(int channel);
  std::string ReadItemText(int channel);
  double ReadItemNumber(int channel);
  bool AtEnd(int channel);
  void WriteLineTo(int channel, std::string_view text);
  Block ReadBlock(int channel, std::int64_t k);
  void WriteBlock(int channel, std::int64_t k, const Block& block);
  // The open block file of a channel. The reference dies when the channel closes (Close,
  // Discard, CloseAll, or opening the channel again): hold it only within the step that opened
  // or last checked the channel.
  BlockFile& Blocks(int channel);
  // Writes what is pending and closes the channel; a replacement takes its file's place (or is
  // dropped, without another error, when one of its writes has failed). Closing a channel that
  // is not open does nothing.
  void Close(int channel);
  // Closes the channel without keeping what was written as a replacement: the file it was to
  // replace stays as it was. Other channels close as Close closes them. Never fails.
  void Discard(int channel);
  void CloseAll();
  // Writes the names of the files that match a DOS pattern on the screen, in rows of up to four
  // 18-character columns, then a line end. Error 53 when none match, 76 when the folder cannot
  // be read.
  void ListFiles(std::string_view pattern);
  // The host path of a DOS name (see HostPath).
  std::string HostPathOf(std::string_view name);
  // What a DOS name names, found without opening or reading it (errors of HostPath aside).
  FileStatus StatusOf(std::string_view name);
  FileSystem& file_system() { return host_.Files(); }
  const std::string& current_dir() const { return options_.current_dir; }

  // --- programs -------------------------------------------------------------------------------
  // Replaces this program by the named one; returns only by throwing (error 53 when it cannot
  // be found or started).
  [[noreturn]] void StartProgram(const std::string& name);
  int RunCommand(const std::string& line);
  // Ends the program normally.
  [[noreturn]] void EndProgram(int status = 0);

  // --- numbers and time -----------------------------------------------------------------------
  float Uniform() { return random_.Uniform(); }
  void Seed(std::uint64_t seed) { random_.Seed(seed); }
  Random& random() { return random_; }
  // "MM-DD-YYYY".
  std::string Today();
  // The local date and time.
  std::tm LocalTime() { return device_.LocalTime(); }
  // The low 16 bits of the timer's tick count (18.2 ticks a second since midnight).
  std::uint16_t TimerTicks();

  // --- errors ---------------------------------------------------------------------------------
  ErrorHandlers& handlers() { return handlers_; }
  template <typename Action>
  bool Step(std::int32_t reference, Action&& action) {
    return handlers_.Step(reference, std::forward<Action>(action));
  }

  // A step with handling of its own (see ErrorHandlers::Attempt): the error, or nothing.
  template <typename Action>
  std::optional<RuntimeError> Attempt(std::int32_t reference, Action&& action) {
    return handlers_.Attempt(reference, std::forward<Action>(action));
  }

  Console& console() { return console_; }
  Host& host() { return host_; }

 private:
  struct Channel;
  Channel& Open(int channel);
  void Commit(Channel& channel);
  Channel& Existing(int channel);
  std::uint8_t PenColour(int colour) const;

  // Member order is construction order, and the later members lean on the earlier ones: the
  // console holds references to the device, the screen and the host's files, so it comes after
  // them; the channels come last and are closed first (~Machine), while the host they write
  // through is still there. The device and the host belong to the caller and outlive the
  // machine.
  Device& device_;
  Host& host_;
  MachineOptions options_;
  Screen screen_;
  Console console_;
  MusicState music_;
  Random random_;
  ErrorHandlers handlers_;
  std::map<int, std::unique_ptr<Channel>> channels_;
};

}  // namespace lv
