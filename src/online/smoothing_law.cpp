/*
 * Eases a remote copy's pose toward the pose last received. Receive stores the targets; Step then
 * moves the copy and afterwards compares each target with the one last taken over, which measures
 * the interval between changes. That interval feeds StepSize, whose result is used as a fraction
 * of the way left or as a fixed amount, depending on the law.
 */
#include "online/smoothing_law.h"

#include <algorithm>
#include <cmath>

namespace flipstick {

namespace {

float QuatDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Rotations equal to within the float rounding of one turn.
bool ApproxEqual(const Quat& a, const Quat& b) { return QuatDot(a, b) > 1.0f - 1e-6f; }

Quat Normalized(const Quat& q) {
  const float n = std::sqrt(QuatDot(q, q));
  return n > 0 ? Quat(q.w / n, q.x / n, q.y / n, q.z / n) : kIdentityRotation;
}

// Spherical interpolation along the shorter arc, t in [0, 1].
Quat Slerp(const Quat& a, Quat b, float t) {
  float cosine = QuatDot(a, b);
  // q and -q are the same rotation, so flipping b's sign picks the shorter way round.
  if (cosine < 0) {
    b = Quat(-b.w, -b.x, -b.y, -b.z);
    cosine = -cosine;
  }
  float wa = 1 - t, wb = t;
  // For nearly equal rotations the sine in the divisor nears zero, so the linear weights stay and
  // Normalized restores unit length.
  if (cosine < 0.9995f) {
    const float angle = std::acos(std::min(cosine, 1.0f));
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  return Normalized(Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z));
}

float AngleDegrees(const Quat& a, const Quat& b) {
  const float d = std::min(std::fabs(QuatDot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * 57.29578f;
}

}  // namespace

void SmoothingLaw::Reset(const Vec3& position, const Quat& rotation) {
  realPos = position;
  realRot = rotation;
}

void SmoothingLaw::Receive(const Vec3& position, const Quat& rotation) {
  if (syncPosition) {
    realPos = position;
    positionCounter = 0;
  }
  if (syncRotation) {
    realRot = rotation;
    rotationCounter = 0;
  }
}

float SmoothingLaw::StepSize(float interval, int& counter, float dt, float divisor) {
  if (interval == 0) return 1;
  const float t = interval / dt;
  if (t <= 0) return 1;
  const int n = counter;
  float step;
  // With an interval of 0.1 s and dt of 0.02 s, t is about 5: at divisor 4, counter 0 gives 1 / (5
  // * 4) = 0.05 and counter 1 gives 1 / (4 * 4) = 0.0625.
  if (t - n > 0) {
    step = 1 / ((t - n) * divisor);
    counter = n + 1;
  } else {
    counter = n - 1;
    step = 1 / ((t - (n - 1)) * divisor);
  }
  return step >= 1 ? 1 : step;
}

// Lerp takes step as a fraction of the turn left, RotateTowards as degrees; as StepSize caps at 1,
// the latter turns at most one degree per call.
Quat SmoothingLaw::Turn(const Quat& from, float step) const {
  if (rotationLaw == RotationLaw::Lerp) return Slerp(from, realRot, std::clamp(step, 0.0f, 1.0f));
  const float angle = AngleDegrees(from, realRot);
  return angle <= step ? realRot : Slerp(from, realRot, step / angle);
}

void SmoothingLaw::Step(float dt, Vec3& position, Quat& rotation) {
  if (teleportDue) {
    if (!localPosition) position = realPos;
    teleportDue = false;
  }
  if (syncPosition) {
    positionStep = StepSize(positionInterval, positionCounter, dt, 4.0f);
    if (positionLaw == PositionLaw::Lerp) {
      position = position + (realPos - position) * std::clamp(positionStep, 0.0f, 1.0f);
    } else {
      const Vec3 to = realPos - position;
      const float distance = Length(to);
      position = distance <= positionStep || distance == 0 ? realPos : position + to / distance * positionStep;
    }
    if (turnWithPosition) rotation = Turn(rotation, positionStep);
  }
  if (syncRotation) {
    rotationStep = StepSize(rotationInterval, rotationCounter, dt, 2.5f);
    rotation = Turn(rotation, rotationStep);
  }
  // New targets are taken over after the move, so a new target is first approached with the
  // step size of the previous interval.
  if (syncPosition) {
    if (!ApproxEqual(lastPos, realPos)) {
      if (!localPosition && Length(realPos - position) > teleportDistance) teleportDue = true;
      // Zero means no quiet step lay between two changes, so the older interval is kept. At dt
      // 0.02, changes on steps 10 and 15 leave four quiet steps and an interval of 0.08 s.
      if (timeSincePosition != 0) positionInterval = timeSincePosition;
      timeSincePosition = 0;
      lastPos = realPos;
    } else {
      timeSincePosition += dt;
      positionCounter = 0;
    }
  }
  if (syncRotation) {
    if (!ApproxEqual(lastRot, realRot)) {
      if (timeSinceRotation != 0) rotationInterval = timeSinceRotation;
      timeSinceRotation = 0;
      lastRot = realRot;
    } else {
      timeSinceRotation += dt;
      rotationCounter = 0;
    }
  }
}

}  // namespace flipstick
