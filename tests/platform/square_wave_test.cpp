/*
 * Checks the generated samples for their shape, pitch and silence. A Note is a frequency, the
 * seconds it sounds and the seconds of quiet after it, and the notes of a list follow one another
 * in one buffer.
 */
#include "platform/square_wave.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

TEST(SquareWave, ATonesHalfPeriodsAlternateHighAndLow) {
  // 441 Hz at 22050 samples a second: a period of exactly 50 samples.
  std::vector<std::int16_t> samples = SquareWave({Note{441.0, 0.1, 0.0}}, 22050, 1000);
  ASSERT_EQ(samples.size(), 2205u);
  for (std::size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(samples[i], (i % 50) < 25 ? 1000 : -1000) << "sample " << i;
}

TEST(SquareWave, ThePeriodFollowsTheFrequency) {
  struct Case {
    double frequency;
    int rises;  // upward edges in one second
  };
  for (Case c : {Case{440.0, 440}, Case{800.0, 800}, Case{110.0, 110}, Case{2093.0, 2093}}) {
    std::vector<std::int16_t> samples = SquareWave({Note{c.frequency, 1.0, 0.0}});
    int rises = 0;
    // An edge is a negative sample followed directly by a positive one. The wave starts high, so
    // its first half period gives no edge; the tolerance of 1 allows for that.
    for (std::size_t i = 1; i < samples.size(); ++i) rises += samples[i - 1] < 0 && samples[i] > 0;
    EXPECT_NEAR(rises, c.rises, 1) << c.frequency << " Hz";
  }
}

TEST(SquareWave, SilencesAndRestsAreQuiet) {
  std::vector<std::int16_t> samples =
      SquareWave({Note{441.0, 0.02, 0.01}, Note{0.0, 0.0, 0.5}, Note{30000.0, 0.1, 0.0}});
  ASSERT_EQ(samples.size(), 441u + 220u + 11025u + 2205u);  // whole samples only
  // Only the first 441 samples sound. 30000 Hz lies above half the sample rate, 11025 Hz, so that
  // note keeps its length but is silent.
  for (std::size_t i = 441; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << "sample " << i;
}

}  // namespace
}  // namespace lv
