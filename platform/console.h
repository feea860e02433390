// The console: what every front end does the same way, whatever the device. It owns the key
// policy (Ctrl+C ends the program, Ctrl+Z suspends it where the host can, F12 saves a screen
// picture and never reaches the program, keys typed during a tune or a pause are kept in
// order), the redraw limit while the program polls, the screen pictures, the speaker's square
// wave and the beep.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/music.h"
#include "platform/screen.h"

namespace lv {

// The PC timer's tick rate: about 18.2 ticks a second.
inline constexpr double kTimerTicksPerSecond = 1193182.0 / 65536.0;

// While the program polls the keyboard, the screen is shown at most this often (so a plot grows
// while the user watches, without a redraw per point).
inline constexpr double kPollPresentSeconds = 0.033;

// The short high tone that says a screen picture was saved.
inline constexpr Note kPictureCue{1760.0, 0.06, 0.0};

// Makes a picture of the screen as files in a folder (the screen-picture key's).
class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  // Throws RuntimeError when the folder cannot take it.
  virtual void Save(const Screen& screen, FileSystem& files, const std::string& folder) = 0;
};

// The snapshot's files: screen-N.json, and screen-N.pbm in a graphics mode, N the first number
// not yet taken.
class SnapshotPictureWriter : public PictureWriter {
 public:
  void Save(const Screen& screen, FileSystem& files, const std::string& folder) override;
};

// The file of the PNG screen picture of a number: SCREEN01.PNG .. SCREEN99.PNG, then
// SCREEN100.PNG and on (at least two digits), so that a picture is never refused for want of a
// name.
std::string PictureName(int number);

// The first number from `from` on whose picture name the folder does not hold, names compared
// without regard to case. The picture is then made new under it (see WriteNewFile), which moves
// on past a name taken meanwhile.
int FirstFreePictureNumber(FileSystem& files, const std::string& folder, int from = 1);

class Console {
 public:
  // Pictures go into `picture_folder` of `files` (the machine's current folder), as snapshot
  // files until SetPictureWriter says otherwise.
  Console(Device& device, const Screen& screen, FileSystem& files, std::string picture_folder);
  void SetPictureWriter(std::shared_ptr<PictureWriter> pictures) {
    pictures_ = std::move(pictures);
  }

  // Shows the model now.
  void Present();
  // Waits until a key comes, without spinning.
  Key WaitKey();
  // Never waits: "" when no key is there.
  Key PollKey();
  // Plays the notes of a music string (given as passed, for the record). In the foreground it
  // returns when they, and any queued before, are done.
  void PlayTune(std::string_view music, const std::vector<Note>& notes, bool foreground);
  void Beep();
  // Waits this long; keys typed meanwhile are kept.
  void Sleep(double seconds);

  // Hands the device over for `action` and takes it back after, also when the action fails with
  // a run-time error (a command that could not run, a program that could not start). Whatever
  // else escapes (the program ended) leaves it handed over.
  template <typename Action>
  auto WithDeviceHandedOver(HandOver why, Action&& action) {
    device_.Release(why);
    try {
      if constexpr (std::is_void_v<decltype(action())>) {
        action();
        TakeBack(why);
      } else {
        auto result = action();
        TakeBack(why);
        return result;
      }
    } catch (const RuntimeError&) {
      TakeBack(why);
      throw;
    }
  }

  // Saves a picture of the screen now, as the screen-picture key does, and confirms it with a
  // short high tone of the console's own (the device's bell where it has no samples).
  void SavePicture();

  Device& device() { return device_; }

 private:
  void TakeBack(HandOver why);
  // The next key typed, "" when there is none.
  Key TakeKey();
  // Queues the notes on the device's speaker, or rings its bell instead where it has none and
  // `bell_without_samples` says so; returns the seconds until all the sound queued ends.
  double QueueSound(const std::vector<Note>& notes, bool bell_without_samples);
  void Pump(std::optional<double> timeout);
  void Take(const InputEvent& event);

  Device& device_;
  const Screen& screen_;
  FileSystem& files_;
  std::string picture_folder_;
  std::shared_ptr<PictureWriter> pictures_;
  std::deque<Key> keys_;  // typed, not yet read by the program
  std::uint64_t shown_version_ = 0;
  bool shown_once_ = false;
  double last_shown_ = -1e9;
  double sound_end_ = 0;  // when the sound queued so far ends, on the device's clock
};

}  // namespace lv
