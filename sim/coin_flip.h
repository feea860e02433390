// Menu item C: 100 flips of a fair coin and the cumulative share of heads, drawn flip by flip
// against the expected value one half.
#pragma once

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

// One flip of the fair coin from one uniform: 1 for a head (u <= 0.5), 0 for a tail.
float FlipCoin(Machine& machine);

class CoinFlipDemo {
 public:
  CoinFlipDemo(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  // The activity: returns when the user leaves it, with the graphics screen still in force (the
  // menu resets the text screen).
  void CoinFlipSimulation();

  // What the last run left behind (for inspection).
  int HeadCount() const { return head_count_; }

 private:
  void FlipCoins();
  void WriteCoinResults();

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;

  int head_count_ = 0;
};

}  // namespace lv::sim
