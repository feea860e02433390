// The music-string language of the PC speaker.
//
//   MF / MB     play in the foreground (the caller waits) / in the background
//   MN ML MS    normal (7/8 of the length sounds), legato (all), staccato (3/4)
//   O n         octave 0..6; < and > step down and up (and stay at 0 or 6 at the ends)
//   A..G        a note, optionally followed by #, + (sharp) or - (flat), a length and dots
//   N n         note number 0..84 (0 is a rest) at the default length, with dots
//   P n         a rest of length n (with dots)
//   L n         default length 1..64 (1 whole, 4 quarter ...)
//   T n         tempo 32..255 quarter notes a minute
// Either case; blanks are ignored. Tempo 120 by default, so a whole note lasts 2 s; each dot
// makes a note half as long again. Equal temperament with A of octave 3 at 440 Hz: note number
// n = octave * 12 + semitone + 1 (C = 0 .. B = 11) sounds at 440 * 2^((n - 46) / 12) Hz. C flat
// of octave 0 and B sharp of octave 6 fall outside 1..84 and are error 5, as is anything else
// not listed above.
#pragma once

#include <string_view>
#include <vector>

namespace lv {

// One sound of the speaker: a tone (frequency in Hz, 0 for a rest) that sounds for `sound`
// seconds and is followed by `silence` seconds of quiet. A rest has all its time in `silence`
// (sound 0).
struct Note {
  double frequency = 0;
  double sound = 0;
  double silence = 0;
  double Duration() const { return sound + silence; }
  bool operator==(const Note&) const = default;
};

// What a music string leaves behind for the next one: the settings persist between strings.
struct MusicState {
  int octave = 4;
  int length = 4;
  int tempo = 120;
  double articulation = 7.0 / 8.0;  // share of a note's length that sounds
  bool foreground = true;
};

// Parses a music string into notes, updating the state. Error 5 on an unknown command or an
// out-of-range value; nothing is played then.
std::vector<Note> ParseMusic(std::string_view music, MusicState& state);

// The beep: 800 Hz for a quarter of a second.
inline constexpr Note kBeepNote{800.0, 0.25, 0.0};

double TotalDuration(const std::vector<Note>& notes);

}  // namespace lv
