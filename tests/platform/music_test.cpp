/*
 * Checks the parser that turns music strings into notes, each with a frequency, a sounding time
 * and a silent time. Most tests parse with a fresh MusicState and look at the notes alone. The
 * others keep the state, because octave, length, tempo and articulation carry over from one string
 * to the next, and a string that fails must leave it as it was.
 */
#include "platform/music.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace lv {
namespace {

std::vector<Note> Parse(std::string_view music) {
  MusicState state;
  return ParseMusic(music, state);
}

TEST(Music, TotalDurations) {
  struct Case {
    const char* music;
    double seconds;
  };
  // At the default tempo of 120 a quarter note lasts 0.5 s and a whole note 2 s, so "MFp1p8" is 2
  // + 0.25. Each dot multiplies by 1.5 instead of adding half of the previous addition: "p2.." is
  // 1 * 1.5 * 1.5 = 2.25, not 1.75. Spaces may split a command, so " m b c 8 " is "mb" and an
  // eighth note.
  const Case cases[] = {
      {"MFp1p8", 2.25},    {"mfp32", 0.0625},  {"mfp1p1", 4.0}, {"o1a16", 0.125},
      {"MFO1A32", 0.0625}, {"o1c64", 0.03125}, {"c", 0.5},      {"c4.", 0.75},
      {"p2..", 2.25},      {"l8cde", 0.75},    {"t60c", 1.0},   {"T240 L2 C", 0.5},
      {"n46", 0.5},        {"n0", 0.5},        {"", 0.0},       {"  m b c 8 ", 0.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TotalDuration(Parse(c.music)), c.seconds) << "music \"" << c.music << "\"";
  }
}

TEST(Music, Frequencies) {
  struct Case {
    const char* music;
    double hertz;
  };
  // Pitches are equal-tempered around note 46, the A of octave 3, at 440 Hz. Note n is 440 * 2^((n
  // - 46) / 12), so "o0c", note 1, gives 32.703. A sharp may cross into the next octave: "o3b#"
  // equals "o4c".
  const Case cases[] = {
      {"o3a", 440.0},        {"o4a", 880.0},        {"o1a16", 110.0},      {"n46", 440.0},
      {"O3A#", 466.1637615}, {"o3b-", 466.1637615}, {"o3g+", 415.3046976}, {"o3>a", 880.0},
      {"o3<A", 220.0},       {"o0c", 32.70319566},  {"o6b", 3951.066410},  {"o3b#", 523.2511306},
      {"o4c", 523.2511306},
  };
  for (const Case& c : cases) {
    const std::vector<Note> notes = Parse(c.music);
    // Stops the test here on a wrong count, since notes[0] below needs a note to exist.
    ASSERT_EQ(notes.size(), 1u) << c.music;
    EXPECT_NEAR(notes[0].frequency, c.hertz, 1e-6) << "music \"" << c.music << "\"";
  }
}

TEST(Music, ArticulationSplitsSoundAndSilence) {
  // The frequency is taken from a second parse, so this compares only the split: normal
  // articulation sounds for 7/8 of 0.5 s, or 0.4375 s. Legato sounds for all of it and staccato
  // for 3/4.
  EXPECT_EQ(Parse("c4"), (std::vector<Note>{{Parse("c4")[0].frequency, 0.4375, 0.0625}}));
  const Note legato = Parse("ml c4")[0];
  EXPECT_DOUBLE_EQ(legato.sound, 0.5);
  EXPECT_DOUBLE_EQ(legato.silence, 0.0);
  const Note staccato = Parse("MS C4")[0];
  EXPECT_DOUBLE_EQ(staccato.sound, 0.375);
  EXPECT_DOUBLE_EQ(staccato.silence, 0.125);
  // Rests are all silence, whatever the articulation.
  EXPECT_EQ(Parse("ml p4"), (std::vector<Note>{{0.0, 0.0, 0.5}}));
  EXPECT_EQ(Parse("n0"), (std::vector<Note>{{0.0, 0.0, 0.5}}));
}

TEST(Music, StatePersistsBetweenStrings) {
  MusicState state;
  EXPECT_TRUE(state.foreground);
  ParseMusic("MB o2 l8 t240 ms", state);
  EXPECT_FALSE(state.foreground);
  EXPECT_EQ(state.octave, 2);
  EXPECT_EQ(state.length, 8);
  EXPECT_EQ(state.tempo, 240);
  EXPECT_DOUBLE_EQ(state.articulation, 0.75);
  const std::vector<Note> notes = ParseMusic("a", state);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_DOUBLE_EQ(notes[0].frequency, 220.0);
  // At tempo 240 a quarter lasts 0.25 s, so the eighth set by "l8" lasts 0.125 s.
  EXPECT_DOUBLE_EQ(notes[0].Duration(), 0.125);
  ParseMusic("mf", state);
  EXPECT_TRUE(state.foreground);
  // The octave steps stop at the ends of the range.
  ParseMusic("o0<", state);
  EXPECT_EQ(state.octave, 0);
  ParseMusic("o6>>", state);
  EXPECT_EQ(state.octave, 6);
}

TEST(Music, ErrorsLeaveTheStateUnchanged) {
  for (const char* music :
       {"x",   "mfo3h", "o7", "o",   "l0", "l65",  "t31",  "t256", "p", "p0",
        "n85", "mx",    "m",  "c65", "c0", "o0c-", "o6b+", "a;",   ".", "o3 9"}) {
    MusicState state;
    state.octave = 2;
    const MusicState before = state;
    try {
      // The valid prefix changes the mode and tempo before the bad part is met, so a parser that
      // wrote straight into the state would be caught. "o0c-" and "o6b+" are well formed but fall
      // just below the lowest and just above the highest note.
      ParseMusic(std::string("MB T200 ") + music, state);
      ADD_FAILURE() << "no error for \"" << music << "\"";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kIllegalFunctionCall) << music;
    }
    EXPECT_EQ(state.octave, before.octave) << music;
    EXPECT_EQ(state.tempo, before.tempo) << music;
    EXPECT_EQ(state.foreground, before.foreground) << music;
  }
}

TEST(Music, Beep) {
  EXPECT_DOUBLE_EQ(kBeepNote.frequency, 800.0);
  EXPECT_DOUBLE_EQ(kBeepNote.Duration(), 0.25);
}

}  // namespace
}  // namespace lv
