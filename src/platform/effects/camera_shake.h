#pragma once
// Shake and kick of a camera, added on top of wherever the camera's own motion (a follow
// camera) put it, only in the drawn view: the camera's transform and everything computed from
// it (the swipe's projection, automation's `project`) stay as they are, so a shake never
// changes play. Shake is trauma that decays (the offset grows with its square); a kick is a
// push in the view that springs back. Without drawn frames both do nothing.
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class CameraShake : public Component {
 public:
  float maxOffset = 0.3f;   // units, at full trauma
  float maxRoll = 2.0f;     // degrees, at full trauma
  float frequency = 22.0f;  // of the shake's wobble, per second
  float recovery = 2.5f;    // trauma lost per second
  float kickSeconds = 0.3f; // a kick has sprung back after this long

  // Adds `trauma` (0..1; the total is capped at 1).
  void Shake(float trauma);
  // Pushes the view by `offset` (units along the view's right, up and forward).
  void Kick(const Vec3& offset);
  float trauma() const { return trauma_; }
  // The drawn camera's displacement now: offset along the view axes and roll in radians.
  Vec3 offset() const { return offset_; }
  float roll() const { return roll_; }
  // The view matrix as drawn: `view` moved by the shake.
  Mat4 Apply(const Mat4& view) const;

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<CameraShake>& t);

 private:
  float trauma_ = 0.0f;
  float time_ = 0.0f;
  Vec3 kick_{0.0f};
  float kickAge_ = 1e9f;
  Vec3 offset_{0.0f};
  float roll_ = 0.0f;
};

}  // namespace flipstick
