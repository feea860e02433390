#include "platform/square_wave.h"

#include <cmath>

namespace lv {
namespace {

// Whole samples only: a part of a note shorter than one sample is not heard.
std::size_t SampleCount(double seconds, int sample_rate) {
  if (!(seconds > 0)) return 0;
  return static_cast<std::size_t>(seconds * sample_rate);
}

}  // namespace

std::vector<std::int16_t> SquareWave(const std::vector<Note>& notes, int sample_rate,
                                     std::int16_t amplitude) {
  std::vector<std::int16_t> samples;
  for (const Note& note : notes) {
    const std::size_t sound = SampleCount(note.sound, sample_rate);
    const bool audible = note.frequency > 0 && note.frequency < sample_rate / 2.0;
    for (std::size_t i = 0; i < sound; ++i) {
      if (!audible) {
        samples.push_back(0);
        continue;
      }
      // The phase from the note's start, so that the period does not drift over long notes.
      const double cycles = static_cast<double>(i) * note.frequency / sample_rate;
      const double phase = cycles - std::floor(cycles);
      samples.push_back(phase < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude));
    }
    samples.insert(samples.end(), SampleCount(note.silence, sample_rate), 0);
  }
  return samples;
}

}  // namespace lv
