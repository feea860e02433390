// Menu item C: 100 flips of a fair coin and the cumulative share of heads, drawn flip by flip
// against the expected value one half.
#include "sim/coin_flip.h"

#include <cmath>

#include "platform/numbers.h"
#include "sim/demo_screen.h"
#include "sim/variates.h"

namespace lv::sim {

namespace {

// Error references of this activity, one number per group of steps, as the error report names
// them. An error in a group abandons the rest of that group only; the activity goes on with the
// next group.
constexpr std::int32_t kRefTitle = 3110;        // text screen and heading
constexpr std::int32_t kRefExplanation = 3120;  // the explanation page
constexpr std::int32_t kRefFrame = 3130;        // graphics screen, frame and labels
constexpr std::int32_t kRefFlips = 3140;        // the 100 flips and their graph
constexpr std::int32_t kRefResults = 3150;      // the results block
constexpr std::int32_t kRefQuestion = 3160;     // repeat, explain or quit

constexpr int kFlips = 100;
// 128 pixels for the proportions 0 to 1; one half lies on y = 94.
constexpr float kPixelsPerUnit = 128.0f;
constexpr float kHalfY = 94.0f;
// A short rest after every flip paces the graph.
constexpr const char* kFlipPause = "mfp32";

const std::vector<std::string> kExplanation = {
    "",
    "SIMULATION: Flipping a Fair Coin",
    "",
    "PURPOSE:Demonstrate Cumulative Relative Frequency",
    "",
    "In this simulation, a 'coin' is flipped 100 times. The cumulative relative",
    "frequency is plotted on a graph to demonstrate how this approaches the ",
    "expected frequency (0.50) as the number of flips increases. You may",
    "repeat this simulation a number of times to see how subsequent trials",
    "result in different results.",
    "",
};

}  // namespace

float FlipCoin(Machine& machine) { return Uniform01(machine) <= 0.5f ? 1.0f : 0.0f; }

void CoinFlipDemo::CoinFlipSimulation() {
  for (;;) {
    machine_.Step(kRefTitle, [&] {
      machine_.SetScreenMode(0);
      toolkit_.ResetScreen();
      WriteCentred(machine_, 1, "LUMAVERO SIMULATIONS");
    });
    // Whichever key closes the page (Esc too), the flips follow.
    machine_.Step(kRefExplanation, [&] { ShowExplanation(toolkit_, kExplanation, 6); });

    AgainAnswer answer = AgainAnswer::kQuit;
    do {
      machine_.Step(kRefFrame, [&] {
        StartPlotScreen(machine_, settings_);
        WriteCentred(machine_, 1, "Relative Cumulative Frequency of Heads- Fair Coin Flip", true);
        WriteAt(machine_, 11, 1, "Expected");
        WriteAt(machine_, 12, 1, "Value=", true);
        WriteAt(machine_, 13, 1, "0.50", true);
        WriteAt(machine_, 4, 1, "1.00", true);
        WriteAt(machine_, 8, 1, "0.75", true);
        WriteAt(machine_, 16, 1, "0.25", true);
        WriteAt(machine_, 20, 1, "0.00", true);
      });
      machine_.Step(kRefFlips, [&] { FlipCoins(); });
      machine_.Step(kRefResults, [&] { WriteCoinResults(); });
      answer = AskAgain(machine_, kRefQuestion);
    } while (answer == AgainAnswer::kRepeat);
    if (answer != AgainAnswer::kExplain) return;
  }
}

void CoinFlipDemo::FlipCoins() {
  head_count_ = 0;
  int x_offset = 0;
  int previous_y = 0;
  for (int flip = 1; flip <= kFlips; ++flip) {
    WriteAt(machine_, 24, 1, "FLIP NUMBER" + NumberText(flip) + " RESULT:");
    const float head = FlipCoin(machine_);
    machine_.Write(head > 0.0f ? "HEAD " : "TAIL  ");
    head_count_ += static_cast<int>(head);
    const float p = static_cast<float>(head_count_) / static_cast<float>(flip);
    x_offset += 4;
    const int x = x_offset + 94;
    const int y = static_cast<int>(std::floor((0.5f - p) * kPixelsPerUnit + kHalfY));
    if (flip == 1) {
      machine_.SetPoint(x, y, 1);
    } else {
      machine_.DrawLine(x - 4, previous_y, x, y);
    }
    previous_y = y;
    machine_.PlayTune(kFlipPause);
  }
  WriteAt(machine_, 24, 1, std::string(60, ' '));
}

void CoinFlipDemo::WriteCoinResults() {
  WriteAt(machine_, 9, 65, "RESULTS...", true);
  WriteAt(machine_, 10, 65, "----------", true);
  WriteAt(machine_, 11, 65, "NUMBER HEADS:", true);
  machine_.MoveCursor(12, 65);
  machine_.WriteNumber(static_cast<long long>(head_count_));
  WriteAt(machine_, 13, 65, "NUMBER TAILS:", true);
  machine_.MoveCursor(14, 65);
  machine_.WriteNumber(static_cast<long long>(kFlips - head_count_));
  WriteAt(machine_, 15, 65, "PROPORTION HEADS", true);
  WriteAt(machine_, 16, 65, FormatNumber("##.##", static_cast<float>(head_count_) / 100.0f), true);
}

}  // namespace lv::sim
