/*
 * Stands between the program, its screen and the device. Pump is where the console waits for
 * input: WaitKey, PollKey and Sleep go through it, and Take either queues a key in keys_ or acts
 * on the event at once, so pictures, redraws and program exits can happen inside any of these
 * calls. Present notes the version and time shown, which PollKey uses to limit redraws. The rest
 * times sound on the device's clock and names and writes the picture files.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstdio>

#include "platform/snapshot.h"
#include "platform/square_wave.h"

namespace lv {

// The device, screen and file system are kept by reference and must outlive the console.
Console::Console(Device& device, const Screen& screen, FileSystem& files,
                 std::string picture_folder)
    : device_(device),
      screen_(screen),
      files_(files),
      picture_folder_(std::move(picture_folder)),
      pictures_(std::make_shared<SnapshotPictureWriter>()) {
  device_.Attach(screen_);
}

void Console::Present() {
  device_.Show(screen_);
  shown_version_ = screen_.Version();
  shown_once_ = true;
  last_shown_ = device_.Now();
}

void Console::TakeBack(HandOver why) {
  // Meanwhile the device may have shown another machine's screen (a program of the same
  // executable run as the command).
  device_.Attach(screen_);
  // The screen is attached again before the device is reclaimed, and shown last, once both are in
  // place.
  device_.Reclaim(why);
  Present();
}

void Console::Pump(std::optional<double> timeout) {
  std::vector<InputEvent> events;
  device_.Wait(timeout, events);
  // Events are taken in order; one that throws ProgramExit drops those after it in the batch.
  for (const InputEvent& event : events) Take(event);
}

void Console::Take(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      if (event.key == keys::kF12) {
        SavePicture();
      } else if (!event.key.empty()) {
        keys_.push_back(event.key);
      }
      return;
    case InputEvent::Kind::kInterrupt:
      // 130 is the shell's convention for a program ended by Ctrl+C: 128 plus signal 2.
      throw ProgramExit{130};
    case InputEvent::Kind::kSuspend:
      if (device_.Suspend()) Present();
      return;
    case InputEvent::Kind::kRedraw:
      Present();
      return;
    case InputEvent::Kind::kClose:
      throw ProgramExit{0};
  }
}

Key Console::TakeKey() {
  if (keys_.empty()) return {};
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

Key Console::WaitKey() {
  while (keys_.empty()) Pump(std::nullopt);
  return TakeKey();
}

Key Console::PollKey() {
  Pump(0.0);
  // A change that comes too soon is not lost: shown at 10.000 s, a poll at 10.020 skips it, and
  // one at 10.040 still finds the version different and presents.
  const bool changed = !shown_once_ || screen_.Version() != shown_version_;
  if (changed && device_.Now() - last_shown_ >= kPollPresentSeconds) Present();
  return TakeKey();
}

void Console::Sleep(double seconds) {
  // A fixed deadline keeps the pause whole when Pump returns early for a key.
  const double deadline = device_.Now() + seconds;
  for (;;) {
    const double left = deadline - device_.Now();
    if (left <= 0) return;
    Pump(left);
  }
}

double Console::QueueSound(const std::vector<Note>& notes, bool bell_without_samples) {
  const double now = device_.Now();
  // New notes start when the queued ones end, or now if those are over. At 10 s, with sound queued
  // until 12, notes of 1.5 s end at 13.5 and 3.5 is returned; had the queue ended at 8, they would
  // end at 11.5. The time is counted without samples too, so a foreground tune takes as long on a
  // silent device.
  sound_end_ = std::max(sound_end_, now) + TotalDuration(notes);
  if (device_.SampleRate() > 0) {
    device_.QueueSamples(SquareWave(notes, device_.SampleRate()));
  } else if (bell_without_samples) {
    device_.Bell();
  }
  return sound_end_ - now;
}

void Console::PlayTune(std::string_view music, const std::vector<Note>& notes, bool foreground) {
  Present();
  device_.TuneStarts(music);
  const double until_done = QueueSound(notes, false);
  if (foreground) Sleep(until_done);
}

void Console::Beep() {
  Present();
  device_.BeepStarts();
  Sleep(QueueSound({kBeepNote}, true));
}

// A folder that cannot be written to takes no picture, and no tone says it was taken; the
// program goes on. The tone is outside the program's time: the program does not wait for it.
void Console::SavePicture() {
  device_.PictureTaken(screen_);
  try {
    pictures_->Save(screen_, files_, picture_folder_);
  } catch (const RuntimeError&) {
    return;
  }
  if (device_.SampleRate() > 0) {
    device_.PlayCue(SquareWave({kPictureCue}, device_.SampleRate()));
  } else {
    device_.Bell();
  }
}

std::string PictureName(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return std::string("SCREEN") + digits + ".PNG";
}

int FirstFreePictureNumber(FileSystem& files, const std::string& folder, int from) {
  // The folder is listed once for all the numbers tried. Gaps are filled: with 1 and 3 taken, the
  // result is 2.
  const std::vector<DirectoryEntry> entries = files.List(folder);
  auto taken = [&](int number) {
    return std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& entry) {
      return SameIgnoringCase(entry.name, PictureName(number));
    });
  };
  int number = from;
  while (taken(number)) ++number;
  return number;
}

void SnapshotPictureWriter::Save(const Screen& screen, FileSystem& files,
                                 const std::string& folder) {
  const Snapshot snap = TakeSnapshotOf(screen);
  const auto name = [](int n, const char* extension) {
    return "screen-" + std::to_string(n) + extension;
  };
  int n = 1;
  while (files.Status(JoinHostPath(folder, name(n, ".json"))).kind != FileStatus::Kind::kMissing) {
    ++n;
  }
  // Made new, as every picture is: the number is the one the JSON file could take.
  const std::string json = WriteNewFile(
      files, folder, [&](int k) { return name(k, ".json"); }, n, snap.Json());
  if (snap.mode != 0) {
    // Reads the number back from the name written, as WriteNewFile may have moved past n:
    // "screen-" is 7 characters, and stoi stops at the dot, so "screen-12.json" gives 12. The
    // PBM's search starts there, to pair the two files.
    n = std::stoi(json.substr(7));
    WriteNewFile(
        files, folder, [&](int k) { return name(k, ".pbm"); }, n, snap.Pbm());
  }
}

}  // namespace lv
