#include "platform/music.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/dos_text.h"
#include "platform/errors.h"

namespace lv {

namespace {

constexpr int kMinOctave = 0;
constexpr int kMaxOctave = 6;
constexpr int kMaxNoteNumber = 84;
constexpr int kMinLength = 1;
constexpr int kMaxLength = 64;
constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;
// Note number of A of octave 3, which sounds at 440 Hz.
constexpr int kTuningNote = 46;
constexpr double kTuningFrequency = 440.0;

constexpr double kNormal = 7.0 / 8.0;
constexpr double kLegato = 1.0;
constexpr double kStaccato = 3.0 / 4.0;

[[noreturn]] void Fail() { throw RuntimeError(kIllegalFunctionCall); }

using dos_text::AsciiUpper;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Semitones above C of the letters A..G.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

class MusicReader {
 public:
  explicit MusicReader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, upper-cased; 0 at the end.
  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? AsciiUpper(text_[pos_]) : '\0';
  }
  char Next() {
    const char c = Peek();
    if (c != '\0') ++pos_;
    return c;
  }
  // A number when digits follow (saturating, so a long run of digits is just out of range).
  std::optional<int> Number() {
    if (!IsDigit(Peek())) return std::nullopt;
    int value = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      value = std::min(value * 10 + (text_[pos_] - '0'), 100000);
      ++pos_;
    }
    return value;
  }
  int NumberIn(int low, int high) {
    const std::optional<int> n = Number();
    if (!n || *n < low || *n > high) Fail();
    return *n;
  }
  // Each dot makes the note half as long again.
  double Dots() {
    double factor = 1.0;
    while (Peek() == '.') {
      ++pos_;
      factor *= 1.5;
    }
    return factor;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A length of 1 is a whole note: four beats of 60 / tempo seconds.
double Seconds(int length, int tempo, double dots) { return 4.0 / length * 60.0 / tempo * dots; }

Note Tone(int note_number, double seconds, double articulation) {
  const double frequency =
      kTuningFrequency * std::pow(2.0, static_cast<double>(note_number - kTuningNote) / 12.0);
  const double sound = seconds * articulation;
  return Note{frequency, sound, seconds - sound};
}

Note Rest(double seconds) { return Note{0.0, 0.0, seconds}; }

}  // namespace

std::vector<Note> ParseMusic(std::string_view music, MusicState& state) {
  // Work on a copy: a faulty string plays nothing and changes nothing.
  MusicState s = state;
  std::vector<Note> notes;
  MusicReader in(music);
  for (char c = in.Next(); c != '\0'; c = in.Next()) {
    switch (c) {
      case 'M':
        switch (in.Next()) {
          case 'F':
            s.foreground = true;
            break;
          case 'B':
            s.foreground = false;
            break;
          case 'N':
            s.articulation = kNormal;
            break;
          case 'L':
            s.articulation = kLegato;
            break;
          case 'S':
            s.articulation = kStaccato;
            break;
          default:
            Fail();
        }
        break;
      case 'O':
        s.octave = in.NumberIn(kMinOctave, kMaxOctave);
        break;
      case '<':
        s.octave = std::max(s.octave - 1, kMinOctave);
        break;
      case '>':
        s.octave = std::min(s.octave + 1, kMaxOctave);
        break;
      case 'L':
        s.length = in.NumberIn(kMinLength, kMaxLength);
        break;
      case 'T':
        s.tempo = in.NumberIn(kMinTempo, kMaxTempo);
        break;
      case 'P': {
        const int length = in.NumberIn(kMinLength, kMaxLength);
        notes.push_back(Rest(Seconds(length, s.tempo, in.Dots())));
        break;
      }
      case 'N': {
        const int n = in.NumberIn(0, kMaxNoteNumber);
        const double seconds = Seconds(s.length, s.tempo, in.Dots());
        notes.push_back(n == 0 ? Rest(seconds) : Tone(n, seconds, s.articulation));
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = kSemitone[c - 'A'];
        const char accidental = in.Peek();
        if (accidental == '#' || accidental == '+') {
          ++semitone;
          in.Next();
        } else if (accidental == '-') {
          --semitone;
          in.Next();
        }
        const int n = s.octave * 12 + semitone + 1;
        // C flat of the lowest octave and B sharp of the highest have no note number.
        if (n < 1 || n > kMaxNoteNumber) Fail();
        int length = s.length;
        if (IsDigit(in.Peek())) length = in.NumberIn(kMinLength, kMaxLength);
        notes.push_back(Tone(n, Seconds(length, s.tempo, in.Dots()), s.articulation));
        break;
      }
      default:
        Fail();
    }
  }
  state = s;
  return notes;
}

double TotalDuration(const std::vector<Note>& notes) {
  double total = 0;
  for (const Note& note : notes) total += note.Duration();
  return total;
}

}  // namespace lv
