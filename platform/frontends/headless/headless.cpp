/*
 * Runs a program from a key script on virtual time, recording screens, events and sound.
 * ParseScript turns the text into keys and snapshot commands, and Wait hands the keys out one by
 * one. After each key is read, the commands behind it move to one of two pending lists, emptied at
 * the next blocking key wait or at the next tune or beep. Attach has to come before the first
 * snapshot, which reads the screen through a pointer. RunHeadless turns the way the program ended
 * into an exit status, and `ended_` lets only the first ending count.
 */
#include "platform/frontends/headless/headless.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/errors.h"

namespace lv {
namespace {

constexpr int kWavRate = 22050;

// The name is passed on with the output folder when snapshot files are written, so separators and
// dots are refused. The cast matters because isalnum is undefined for negative char values.
bool ValidSnapName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

// --- the key script ----------------------------------------------------------------------------

std::vector<ScriptItem> ParseScript(std::string_view script) {
  // The whole script is UTF-8: a byte that is not (a stray PC byte, say) is a fault of the
  // script, never a key, wherever it stands.
  if (const std::optional<std::size_t> bad =
          cp437::DecodeUtf8(script, cp437::Utf8Mode::kStrict).invalid_at)
    throw std::invalid_argument("key script: invalid UTF-8 at byte " + std::to_string(*bad));
  std::vector<ScriptItem> items;
  // Stays set until the next key takes it, even across a snapshot command in between; a {now} with
  // no key after it has no effect.
  bool now = false;
  auto add_key = [&](Key key) {
    items.push_back(ScriptItem{ScriptItem::Kind::kKey, std::move(key), now, {}});
    now = false;
  };
  for (std::size_t pos = 0; pos < script.size();) {
    char c = script[pos];
    // Line breaks only lay out the script and never become keys.
    if (c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (c == '{') {
      // Tested before the search for '}', so "{{now}" types the five keys {, n, o, w and }.
      if (pos + 1 < script.size() && script[pos + 1] == '{') {
        add_key("{");
        pos += 2;
        continue;
      }
      std::size_t close = script.find('}', pos);
      if (close == std::string_view::npos)
        throw std::invalid_argument("key script: '{' without '}' at byte " + std::to_string(pos));
      std::string name(script.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      if (std::optional<KeyId> named = KeyOfScriptName(name)) {
        add_key(KeyOf(*named));
      } else if (name == "now") {
        now = true;
      } else if (name.rfind("snap ", 0) == 0 || name.rfind("snaptune ", 0) == 0) {
        bool tune = name.rfind("snaptune ", 0) == 0;
        // 9 and 5 are the lengths of the prefixes with their blank: "snaptune intro" leaves
        // "intro".
        std::string snap = name.substr(tune ? 9 : 5);
        if (!ValidSnapName(snap))
          throw std::invalid_argument("key script: bad snapshot name '" + snap + "'");
        items.push_back(ScriptItem{
            tune ? ScriptItem::Kind::kSnapTune : ScriptItem::Kind::kSnap, {}, false, snap});
      } else {
        throw std::invalid_argument("key script: unknown {" + name + "}");
      }
      continue;
    }
    // The strict check of the whole script has ruled out invalid bytes, so the code point can be
    // read without a test.
    const cp437::Utf8Char character = cp437::DecodeUtf8At(script, pos);
    pos += character.length;
    std::optional<std::uint8_t> code = cp437::FromUnicode(*character.code_point);
    if (!code) throw std::invalid_argument("key script: character has no code page 437 code");
    add_key(std::string(1, static_cast<char>(*code)));
  }
  return items;
}

// --- the front end -------------------------------------------------------------------------

HeadlessDevice::HeadlessDevice(std::vector<ScriptItem> script, HeadlessOptions options)
    : script_(std::move(script)), options_(std::move(options)) {
  if (!options_.out_dir.empty()) {
    std::filesystem::create_directories(options_.out_dir);
    log_.open(options_.out_dir + "/events.log", std::ios::trunc);
    if (!log_) throw std::runtime_error("cannot write " + options_.out_dir + "/events.log");
  }
  AfterKeyRead();  // commands at the start of the script take effect at once
}

HeadlessDevice::~HeadlessDevice() {
  if (sound_written_ || options_.wav_path.empty()) return;
  if (std::optional<std::string> error = WriteSoundFile()) {
    std::cerr << "lvscript: cannot write " << options_.wav_path << ": " << *error << "\n";
  }
}

// The flag is set before anything can fail, so a failed write is reported once and the destructor
// does not try again. Samples queued after this call do not reach the file.
std::optional<std::string> HeadlessDevice::WriteSoundFile() {
  sound_written_ = true;
  if (options_.wav_path.empty()) return std::nullopt;
  // A WAV file: 8-bit unsigned PCM, mono.
  std::string wav = "RIFF";
  // Low byte first, as WAV requires: 22050 (0x5622) becomes 22 56 00 00.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](std::uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  const auto data_size = static_cast<std::uint32_t>(wav_samples_.size());
  // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data chunk
  // header, then the samples. One second of sound gives 36 + 22050 = 22086.
  put32(36 + data_size);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kWavRate);
  put32(kWavRate);  // bytes per second
  put16(1);         // block align
  put16(8);         // bits per sample
  wav += "data";
  put32(data_size);
  wav.append(wav_samples_.begin(), wav_samples_.end());
  if (std::filesystem::is_directory(options_.wav_path)) return "it is a folder";
  std::ofstream out(options_.wav_path, std::ios::binary | std::ios::trunc);
  if (!out) return std::string(std::strerror(errno));
  out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
  // Closing flushes the stream's buffer, so a late write failure shows in the test below.
  out.close();
  if (!out) return std::string("the write failed");
  return std::nullopt;
}

void HeadlessDevice::Log(const std::string& line) {
  events_.push_back(line);
  // Flushed line by line, so the log is complete up to the point where a run breaks off.
  if (log_.is_open()) log_ << line << "\n" << std::flush;
}

// Leaves `next_` at a key or at the script's end, which is why it must follow every advance past a
// key.
void HeadlessDevice::AfterKeyRead() {
  while (next_ < script_.size() && script_[next_].kind != ScriptItem::Kind::kKey) {
    const ScriptItem& item = script_[next_++];
    (item.kind == ScriptItem::Kind::kSnap ? pending_snaps_ : pending_tune_snaps_)
        .push_back(item.name);
  }
}

void HeadlessDevice::TakePendingSnaps(std::vector<std::string>& pending) {
  std::vector<std::string> names;
  names.swap(pending);
  for (const std::string& name : names) TakeSnapshot(name);
}

std::size_t HeadlessDevice::KeysLeft() const {
  std::size_t count = 0;
  for (std::size_t i = next_; i < script_.size(); ++i)
    if (script_[i].kind == ScriptItem::Kind::kKey) ++count;
  return count;
}

// With "a{snap x}b", reading a makes x pending; the next call takes x, showing what the program
// did with a, and then returns b. Once the script is used up, each further call throws again, but
// "end" is taken only once.
Key HeadlessDevice::NextScriptKey() {
  TakePendingSnaps(pending_snaps_);
  if (next_ >= script_.size()) {
    if (!ended_) {
      TakeSnapshot("end");
      ended_ = true;
      status_ = 3;
    }
    throw ScriptEnded{};
  }
  Key key = script_[next_++].key;
  AfterKeyRead();
  return key;
}

void HeadlessDevice::Wait(std::optional<double> timeout, std::vector<InputEvent>& events) {
  if (!timeout) {
    events.push_back({InputEvent::Kind::kKey, NextScriptKey()});
  } else if (*timeout <= 0) {
    // A key without {now} stays in the script for a blocking wait, and `events` is left as it was.
    // Polling takes no pending snapshots.
    if (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::kKey &&
        script_[next_].now) {
      Key key = script_[next_++].key;
      AfterKeyRead();
      events.push_back({InputEvent::Kind::kKey, std::move(key)});
    }
  } else {
    // The only place where virtual time moves; no key cuts a timed wait short.
    elapsed_ += *timeout;
  }
}

int HeadlessDevice::SampleRate() const { return options_.wav_path.empty() ? 0 : kWavRate; }

void HeadlessDevice::QueueSamples(std::span<const std::int16_t> samples) {
  // 8-bit unsigned PCM: quiet at 128, the square wave's two levels a quarter of the range off.
  for (std::int16_t sample : samples)
    wav_samples_.push_back(sample > 0 ? 192 : sample < 0 ? 64 : 128);
}

// The snapshots come first, so they show the screen as the tune begins and are logged ahead of it.
void HeadlessDevice::TuneStarts(std::string_view music) {
  TakePendingSnaps(pending_tune_snaps_);
  Log("tune " + std::string(music));
}

void HeadlessDevice::BeepStarts() {
  TakePendingSnaps(pending_tune_snaps_);
  Log("beep");
}

void HeadlessDevice::PictureTaken(const Screen& /*screen*/) {
  TakeSnapshot("picture-" + std::to_string(++pictures_));
}

// Sets the ending itself, so the Finish call that RunHeadless makes on catching ProgramExit does
// nothing.
void HeadlessDevice::ProgramStarted(const std::string& name) {
  TakeSnapshot("exit");
  Log("exec " + name);
  Log("exit 0");
  ended_ = true;
  status_ = 0;
  throw ProgramExit{0};
}

int HeadlessDevice::CommandRun(const std::string& line) {
  Log("run " + line);
  return command_status;
}

std::tm HeadlessDevice::LocalTime() { return options_.date ? *options_.date : Device::LocalTime(); }

// A start of 1092 ticks puts the clock at about 59.98 seconds after midnight; timed waits add to
// that.
double HeadlessDevice::SecondsSinceMidnight() {
  return options_.start_ticks / kTimerTicksPerSecond + elapsed_;
}

// A repeated name replaces the earlier snapshot in memory, while the log keeps a line for each.
void HeadlessDevice::TakeSnapshot(const std::string& name) {
  Snapshot snap = TakeSnapshotOf(*screen_);
  if (!options_.out_dir.empty()) WriteSnapshotFiles(snap, options_.out_dir, name);
  snapshots_[name] = std::move(snap);
  Log("snap " + name);
}

void HeadlessDevice::Finish(int status) {
  if (ended_) return;
  TakeSnapshot("exit");
  Log("exit " + std::to_string(status));
  ended_ = true;
  status_ = status;
}

// When the script runs out, NextScriptKey has already set status 3, so Finish is not called.
// Exceptions of other types pass through to the caller.
int RunHeadless(HeadlessDevice& front, const std::function<void()>& program) {
  try {
    program();
    front.Finish(0);
  } catch (const ProgramExit& exit) {
    front.Finish(exit.status);
  } catch (const ScriptEnded&) {
    // The snapshot "end" is taken; status 3.
  } catch (const FatalError& error) {
    std::cerr << "fatal error: " << error.what() << "\n";
    front.Finish(1);
  } catch (const RuntimeError& error) {
    std::cerr << "unhandled run-time error " << error.code << " (reference " << error.reference
              << "): " << error.what() << "\n";
    front.Finish(1);
  }
  return front.Status();
}

}  // namespace lv
