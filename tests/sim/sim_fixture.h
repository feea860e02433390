// A rig with the demonstrations on it, and a second generator with the same seed that replays
// the uniforms an activity draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/central_limit.h"
#include "sim/coin_flip.h"
#include "sim/confidence_interval.h"
#include "tests/support/driver.h"

namespace lv::sim::test {

inline constexpr std::uint64_t kSeed = 4242;
inline const std::string kQuestion = "Choose: (R)epeat Simulation (E)xplain or (Q)uit :";

struct SimRig {
  explicit SimRig(const std::string& keys, int screen_mode = 2) : rig(keys) {
    rig.settings.ScreenMode = static_cast<std::int16_t>(screen_mode);
    rig.machine.Seed(kSeed);
  }
  bool Run(void (ConfidenceIntervalDemo::*activity)()) {
    return rig.Run([&] { (ci.*activity)(); });
  }
  bool Run(void (CoinFlipDemo::*activity)()) {
    return rig.Run([&] { (coin.*activity)(); });
  }
  bool Run(void (CentralLimitDemo::*activity)()) {
    return rig.Run([&] { (clt.*activity)(); });
  }
  std::uint64_t Draws() { return rig.machine.random().Draws(); }
  const Snapshot& Snap(const std::string& name) const {
    static const Snapshot kNone;
    const auto& snaps = rig.front.Snapshots();
    auto it = snaps.find(name);
    return it == snaps.end() ? kNone : it->second;
  }
  bool HasSnap(const std::string& name) const { return rig.front.Snapshots().count(name) != 0; }
  // The tunes played, in order.
  std::vector<std::string> Tunes() const {
    std::vector<std::string> tunes;
    for (const std::string& e : rig.front.Events())
      if (e.rfind("tune ", 0) == 0) tunes.push_back(e.substr(5));
    return tunes;
  }

  lv::test::Rig rig;
  ConfidenceIntervalDemo ci{rig.machine, rig.toolkit, rig.settings};
  CoinFlipDemo coin{rig.machine, rig.toolkit, rig.settings};
  CentralLimitDemo clt{rig.machine, rig.toolkit, rig.settings};
};

// A machine seeded like SimRig's, to replay its draws.
struct Replay {
  Replay() { rig.machine.Seed(kSeed); }
  lv::test::Rig rig{""};
  Machine& machine = rig.machine;
};

inline bool IsSet(const Snapshot& snap, int x, int y) { return snap.pixels.At(x, y) != 0; }

}  // namespace lv::sim::test
