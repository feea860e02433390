/*
 * Supplies a device's default clocks: a steady one for measuring waits, which setting the host's
 * time does not disturb, and the local wall clock.
 */
#include "platform/device.h"

#include <chrono>

namespace lv {

double Device::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::tm Device::LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

double Device::SecondsSinceMidnight() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto fraction = std::chrono::duration<double>(now.time_since_epoch()).count();
  // Keeps only the part of a second that tm_sec lacks, so 01:00:02.25 gives 3602.25.
  fraction -= static_cast<double>(static_cast<long long>(fraction));
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace lv
