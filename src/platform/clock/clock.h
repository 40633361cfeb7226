#pragma once
// Game time. Frame deltas are scaled by the global time scale; physics runs on a fixed
// 0.02 s step fed by an accumulator of scaled time; fades and unscaled waits read unscaled time.
#include <optional>

namespace flipstick {

struct LocalTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

class Clock {
 public:
  static constexpr float kPhysicsStep = 0.02f;
  // Longest frame the game accepts; a longer stall is played as this much time.
  static constexpr float kMaximumDelta = 1.0f / 3.0f;

  // Scaled delta of the current frame; inside a physics step it is the physics step.
  float delta() const { return inPhysicsStep_ ? kPhysicsStep : delta_; }
  float unscaledDelta() const { return unscaledDelta_; }
  float physicsStep() const { return kPhysicsStep; }
  float timeScale() const { return timeScale_; }
  void set_timeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  // Scaled and unscaled seconds since the engine started.
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float timeSinceSceneLoad() const { return static_cast<float>(time_ - sceneLoadTime_); }
  long long frameCount() const { return frame_; }

  // The local wall clock, or the overridden one advancing with unscaled time.
  LocalTime localTime() const;
  void OverrideLocalTime(int secondsOfDay);
  void ClearLocalTimeOverride() { overrideSeconds_.reset(); }

  // Engine side. Starts a frame of `rawDelta` unscaled seconds; returns the physics steps due.
  int BeginFrame(float rawDelta);
  void MarkSceneLoaded() { sceneLoadTime_ = time_; }
  void EnterPhysicsStep() { inPhysicsStep_ = true; }
  void LeavePhysicsStep() { inPhysicsStep_ = false; }

 private:
  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  float timeScale_ = 1.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double sceneLoadTime_ = 0.0;
  double accumulator_ = 0.0;
  long long frame_ = 0;
  bool inPhysicsStep_ = false;
  std::optional<int> overrideSeconds_;
  double overrideSetAt_ = 0.0;
};

}  // namespace flipstick
