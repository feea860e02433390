// The speaker's sound as samples: each note a square wave at its frequency for its sounding
// time, then quiet for its silence.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/music.h"

namespace lv {

inline constexpr int kSpeakerSampleRate = 22050;
inline constexpr std::int16_t kSpeakerAmplitude = 6000;  // loud enough, well short of clipping

// Mono signed 16-bit samples at `sample_rate`. A tone at or above half the sample rate (which
// the samples cannot carry) plays as quiet.
std::vector<std::int16_t> SquareWave(const std::vector<Note>& notes,
                                     int sample_rate = kSpeakerSampleRate,
                                     std::int16_t amplitude = kSpeakerAmplitude);

}  // namespace lv
