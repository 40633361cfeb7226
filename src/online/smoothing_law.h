#pragma once
// How a remote copy follows the motion its owner last sent, one physics step at a time,
// without buffering past states: the step size adapts to the measured interval between new
// targets (1 / (4 t) for the position, 1 / (2.5 t) for the rotation, t the number of steps
// without a new target between the last two changes), and a copy left farther than the
// teleport distance from its target after a step jumps to it at the start of the next.
#include "core/math.h"

namespace flipstick {

enum class PositionLaw { Lerp, MoveTowards };
enum class RotationLaw { Lerp, RotateTowards };

struct SmoothingLaw {
  PositionLaw positionLaw = PositionLaw::Lerp;
  RotationLaw rotationLaw = RotationLaw::Lerp;
  bool syncPosition = true, syncRotation = true;
  // Positions are relative to the parent: the copy never jumps, it only eases.
  bool localPosition = false;
  // The position's step also turns the rotation, by the rotation law.
  bool turnWithPosition = false;
  float teleportDistance = 2.0f;

  // The last received target, and the target as last taken over.
  Vec3 realPos{0}, lastPos{0};
  Quat realRot = kIdentityRotation, lastRot = kIdentityRotation;
  float positionStep = 1, rotationStep = 1;  // this step's step sizes
  float timeSincePosition = 0, positionInterval = 0;
  float timeSinceRotation = 0, rotationInterval = 0;
  int positionCounter = 0, rotationCounter = 0;
  bool teleportDue = false;

  // Starts from the object's own pose, with no interval measured (step size 1).
  void Reset(const Vec3& position, const Quat& rotation);
  // A record arrived: new targets, counters back to 0.
  void Receive(const Vec3& position, const Quat& rotation);
  // One physics step of `dt` seconds applied to the copy's pose.
  void Step(float dt, Vec3& position, Quat& rotation);

  // The step-size rule: 1 without a measured interval, else 1 / ((t - n) z) with the counter
  // n walking up and down, capped at 1.
  static float StepSize(float interval, int& counter, float dt, float divisor);

 private:
  // `from` turned toward the target rotation by `step` under the rotation law.
  Quat Turn(const Quat& from, float step) const;
};

}  // namespace flipstick
