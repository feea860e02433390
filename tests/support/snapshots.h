// The one rule for a snapshot a test asks for by name: one that was never taken fails the test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/snapshot.h"

namespace lv::test {

// The named snapshot; when there is none the test fails and an empty screen comes back, so the
// test's remaining checks still run (and fail with the screen they expected).
inline const Snapshot& SnapshotNamed(const std::map<std::string, Snapshot>& snapshots,
                                     const std::string& name) {
  static const Snapshot kNone;
  const auto it = snapshots.find(name);
  if (it == snapshots.end()) {
    ADD_FAILURE() << "no snapshot named " << name;
    return kNone;
  }
  return it->second;
}

}  // namespace lv::test
