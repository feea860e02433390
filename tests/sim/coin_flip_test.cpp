#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "tests/sim/sim_fixture.h"

namespace lv::sim::test {
namespace {

// The pixel rows of the 100 proportions of a run from the replayed seed.
struct ExpectedFlips {
  std::vector<bool> heads;
  std::vector<int> rows;
  int head_count = 0;
};

ExpectedFlips ReplayFlips() {
  Replay replay;
  ExpectedFlips expected;
  for (int flip = 1; flip <= 100; ++flip) {
    const float head = FlipCoin(replay.machine);
    expected.heads.push_back(head > 0.0f);
    expected.head_count += static_cast<int>(head);
    const float p = static_cast<float>(expected.head_count) / static_cast<float>(flip);
    expected.rows.push_back(static_cast<int>(std::floor((0.5f - p) * 128.0f + 94.0f)));
  }
  return expected;
}

TEST(CoinFlip, FrameLabelsGraphAndResults) {
  SimRig s("{Enter}{snap plot}q{Enter}");
  ASSERT_TRUE(s.Run(&CoinFlipDemo::CoinFlipSimulation));
  const Snapshot& snap = s.Snap("plot");
  ASSERT_EQ(snap.mode, 2);
  EXPECT_EQ(s.Draws(), 100u);

  for (int x = 80; x <= 500; ++x) EXPECT_TRUE(IsSet(snap, x, 94)) << "expected-value line x " << x;
  for (int y = 30; y <= 158; ++y) EXPECT_TRUE(IsSet(snap, 80, y)) << "axis y " << y;
  for (int k = 1; k <= 9; ++k) {
    const int y = 30 + 16 * (k - 1);
    EXPECT_TRUE(IsSet(snap, 75, y)) << "tick " << k;
    EXPECT_FALSE(IsSet(snap, 74, y)) << "tick " << k;
  }

  EXPECT_EQ(snap.TextAt(1, 13, 54), "Relative Cumulative Frequency of Heads- Fair Coin Flip");
  EXPECT_EQ(snap.TextAt(11, 1, 9), "Expected ");
  EXPECT_EQ(snap.TextAt(12, 1, 7), "Value= ");
  EXPECT_EQ(snap.TextAt(13, 1, 5), "0.50 ");
  EXPECT_EQ(snap.TextAt(4, 1, 5), "1.00 ");
  EXPECT_EQ(snap.TextAt(8, 1, 5), "0.75 ");
  EXPECT_EQ(snap.TextAt(16, 1, 5), "0.25 ");
  EXPECT_EQ(snap.TextAt(20, 1, 5), "0.00 ");

  // Every flip's point lies on the graph at x = 94 + 4 k; nothing lies right of flip 100.
  const ExpectedFlips expected = ReplayFlips();
  for (int k = 1; k <= 100; ++k)
    EXPECT_TRUE(IsSet(snap, 94 + 4 * k, expected.rows[k - 1])) << "flip " << k;
  for (int x = 495; x < 640; ++x) {
    for (int y = 0; y < 200; ++y) {
      if (y == 94 && x <= 500) continue;
      ASSERT_FALSE(IsSet(snap, x, y)) << "x " << x << " y " << y;
    }
  }

  // The flip line is erased; the results block stands at column 65.
  EXPECT_EQ(snap.TextAt(24, 1, 60), std::string(60, ' '));
  const int heads = expected.head_count;
  EXPECT_EQ(s.coin.HeadCount(), heads);
  EXPECT_EQ(snap.TextAt(9, 65, 10), "RESULTS...");
  EXPECT_EQ(snap.TextAt(10, 65, 10), "----------");
  EXPECT_EQ(snap.TextAt(11, 65, 13), "NUMBER HEADS:");
  EXPECT_EQ(snap.TextAt(12, 65, 4), NumberText(heads) + " ");
  EXPECT_EQ(snap.TextAt(13, 65, 13), "NUMBER TAILS:");
  EXPECT_EQ(snap.TextAt(14, 65, 4), NumberText(100 - heads) + " ");
  EXPECT_EQ(snap.TextAt(15, 65, 16), "PROPORTION HEADS");
  EXPECT_EQ(snap.TextAt(16, 65, 5), FormatNumber("##.##", static_cast<float>(heads) / 100.0f));
  EXPECT_EQ(FormatNumber("##.##", 57 / 100.0f), " 0.57");
  EXPECT_EQ(snap.TextAt(25, 1, 49), kQuestion);
}

// The first point is plotted alone, in colour 1, before the first pause; in a 16-colour mode the
// lines that follow are in the mode's own colour.
TEST(CoinFlip, FirstPointInColourOneAndTheFlipLine) {
  SimRig s("{Enter}{snaptune first}{snap prompt}q{Enter}", 8);
  ASSERT_TRUE(s.Run(&CoinFlipDemo::CoinFlipSimulation));
  const ExpectedFlips expected = ReplayFlips();
  const Snapshot& first = s.Snap("first");
  ASSERT_EQ(first.mode, 8);
  EXPECT_EQ(first.pixels.At(98, expected.rows[0]), 1);
  EXPECT_EQ(first.pixels.At(80, 30), 15);
  const std::string flip_line =
      std::string("FLIP NUMBER 1 RESULT:") + (expected.heads[0] ? "HEAD " : "TAIL  ");
  EXPECT_EQ(first.TextAt(24, 1, static_cast<int>(flip_line.size())), flip_line);
  // The first flip gives p = 1 (y = 30) or p = 0 (y = 158).
  EXPECT_EQ(expected.rows[0], expected.heads[0] ? 30 : 158);
  // Later segments are lines in the default colour.
  EXPECT_EQ(s.Snap("prompt").pixels.At(102, expected.rows[1]), 15);
}

TEST(CoinFlip, EveryFlipEndsWithThePause) {
  SimRig s("{Enter}q{Enter}");
  ASSERT_TRUE(s.Run(&CoinFlipDemo::CoinFlipSimulation));
  EXPECT_EQ(s.Tunes(), std::vector<std::string>(100, "mfp32"));
}

TEST(CoinFlip, EscOnTheExplanationStartsTheFlips) {
  SimRig s("{Esc}q{Enter}");
  ASSERT_TRUE(s.Run(&CoinFlipDemo::CoinFlipSimulation));
  EXPECT_EQ(s.Draws(), 100u);
  EXPECT_EQ(s.rig.machine.ScreenModeInForce(), 2);
}

TEST(CoinFlip, AnswersToTheQuestion) {
  const struct {
    std::string keys;  // after the first explanation's Enter
    std::uint64_t draws;
    int mode_at_next_wait;  // mode when the key after the answer is awaited
  } cases[] = {
      {"r{Enter}{snap next}q{Enter}", 200, 2},
      {"R{Enter}{snap next}q{Enter}", 200, 2},
      {"e{Enter}{snap next}{Enter}q{Enter}", 200, 0},
      {"E{Enter}{snap next}{Enter}q{Enter}", 200, 0},
      {" R{Enter}", 100, -1},
      {"RR{Enter}", 100, -1},
      {"Repeat{Enter}", 100, -1},
      {"Q{Enter}", 100, -1},
      {"{Enter}", 100, -1},
  };
  for (const auto& c : cases) {
    SimRig s("{Enter}" + c.keys);
    EXPECT_TRUE(s.Run(&CoinFlipDemo::CoinFlipSimulation)) << "keys " << c.keys;
    EXPECT_EQ(s.Draws(), c.draws) << "keys " << c.keys;
    EXPECT_EQ(s.rig.front.KeysLeft(), 0u) << "keys " << c.keys;
    if (c.mode_at_next_wait >= 0) {
      ASSERT_TRUE(s.HasSnap("next")) << "keys " << c.keys;
      EXPECT_EQ(s.Snap("next").mode, c.mode_at_next_wait) << "keys " << c.keys;
    }
  }
}

}  // namespace
}  // namespace lv::sim::test

namespace lv::sim::test {
namespace {

// A draw of exactly one half is a head; the next value up is a tail.
TEST(CoinFlip, ExactlyOneHalfIsAHead) {
  Replay replay;
  replay.machine.random() = Random::Drawing(0x80000000u);
  EXPECT_EQ(FlipCoin(replay.machine), 1.0f);
  replay.machine.random() = Random::Drawing(0x80000100u);
  EXPECT_EQ(FlipCoin(replay.machine), 0.0f);
}

}  // namespace
}  // namespace lv::sim::test
