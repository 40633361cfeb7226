/*
 * Turns raw frame times into scaled and unscaled clocks and counts the physics steps due. An
 * overridden local time runs on unscaled time, so a time scale of zero does not stop it.
 */
#include "platform/clock/clock.h"

#include <cmath>
#include <ctime>

namespace flipstick {

int Clock::BeginFrame(float rawDelta) {
  // Written as a negated test so that NaN also becomes zero instead of spoiling the running
  // totals.
  if (!(rawDelta > 0.0f)) rawDelta = 0.0f;
  if (rawDelta > kMaximumDelta) rawDelta = kMaximumDelta;
  ++frame_;
  unscaledDelta_ = rawDelta;
  delta_ = rawDelta * timeScale_;
  unscaledTime_ += rawDelta;
  time_ += delta_;
  accumulator_ += delta_;
  int steps = 0;
  // A small tolerance so that 0.02 s frames give exactly one step despite float rounding.
  constexpr double kTolerance = 1e-6;
  // The remainder carries over: a 0.03 s frame gives one step and leaves 0.01 s for the next.
  while (accumulator_ + kTolerance >= kPhysicsStep) {
    accumulator_ -= kPhysicsStep;
    ++steps;
  }
  if (accumulator_ < 0.0) accumulator_ = 0.0;
  return steps;
}

LocalTime Clock::localTime() const {
  long long seconds;
  if (overrideSeconds_) {
    seconds = *overrideSeconds_ + static_cast<long long>(std::floor(unscaledTime_ - overrideSetAt_ + 1e-6));
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    seconds = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
  }
  seconds %= 86400;
  if (seconds < 0) seconds += 86400;
  return LocalTime{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60)};
}

void Clock::OverrideLocalTime(int secondsOfDay) {
  overrideSeconds_ = secondsOfDay;
  overrideSetAt_ = unscaledTime_;
}

}  // namespace flipstick
