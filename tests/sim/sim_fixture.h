// A rig with the demonstrations on it, and a second generator with the same seed that replays
// the uniforms an activity draws.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "sim/central_limit.h"
#include "sim/coin_flip.h"
#include "sim/confidence_interval.h"
#include "tests/support/driver.h"

namespace lv::sim::test {

inline constexpr std::uint64_t kSeed = 4242;
inline const std::string kQuestion = "Choose: (R)epeat Simulation (E)xplain or (Q)uit :";

struct SimRig : lv::test::ActivityRig {
  explicit SimRig(const std::string& keys, int screen_mode = 2) : ActivityRig(keys) {
    rig.settings.ScreenMode = static_cast<std::int16_t>(screen_mode);
    rig.machine.Seed(kSeed);
  }
  // Runs an operation of the demonstration it belongs to.
  template <typename Demo>
  bool Run(void (Demo::*operation)()) {
    return RunOn(std::get<Demo&>(std::tie(ci, coin, clt)), operation);
  }
  std::uint64_t Draws() { return rig.machine.random().Draws(); }
  // The tunes played, in order.
  std::vector<std::string> Tunes() const {
    std::vector<std::string> tunes;
    for (const std::string& e : rig.EventsStartingWith("tune ")) tunes.push_back(e.substr(5));
    return tunes;
  }

  ConfidenceIntervalDemo ci{rig.machine, rig.toolkit, rig.settings};
  CoinFlipDemo coin{rig.machine, rig.toolkit, rig.settings};
  CentralLimitDemo clt{rig.machine, rig.toolkit, rig.settings};
};

// A machine seeded like SimRig's, to replay its draws.
struct Replay : lv::test::SeededMachine {
  Replay() : SeededMachine(kSeed) {}
};

inline bool IsSet(const Snapshot& snap, int x, int y) { return snap.pixels.At(x, y) != 0; }

}  // namespace lv::sim::test
