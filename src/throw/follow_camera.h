#pragma once
// On the gameplay camera: follows the player object's "PositionCamera" child with the offset it
// had when the target was taken, covering a fixed fraction of the way each frame, within the
// limits of the scene's variant.
//
// Framing, set per scene (all zero: the plain follow): `heightShift` raises the band of heights
// the variant allows, for a camera placed higher above the play; a throw may climb
// `riseAllowance` above where the object last rested before the camera climbs after it, so the
// ground it will come down on stays in view; and while it flies the camera looks `landingLead`
// of the way toward where it will come down (at most `maxLead` along x), so the landing area is
// in the frame before the object gets there.
#include <array>
#include <utility>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class FollowCamera : public Component {
 public:
  // A follow variant chosen per scene, not a game mode.
  // Road: racing and destroy; Flips: flipping; Ledges: survival.
  enum class Variant { Road = 0, Flips = 1, Ledges = 2 };

  Ref<Object> myTransform;  // the camera's own object
  Ref<Object> target;       // a "PositionCamera" child of a player object
  float smoothTime = 0.3f;  // fraction of the remaining way per frame, limited to [0, 1]
  Vec3 offset{0.0f};        // target minus camera, taken when the target is acquired
  Variant variant = Variant::Road;
  bool retakeOffset = false;  // take the offset again next frame (spectating switches)
  float heightShift = 0.0f;    // raises the variant's height limits by this much
  float riseAllowance = 0.0f;  // how far the target may rise above its last rest unfollowed
  float landingLead = 0.0f;    // share (0..1) of the way to the predicted landing point looked ahead
  float maxLead = 0.0f;        // the most the camera looks ahead along x, in units

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<FollowCamera>& t);

 private:
  Transform& Moved() const;
  // Takes the offset to the target and its height as the height it rests at.
  void TakeOffset(const Vec3& targetPosition, const Vec3& cameraPosition);
  // How far the framing moves the goal: down by the rise within the allowance, ahead along x
  // toward the landing point.
  Vec3 Framing(const Object& followed);

  float restHeight_ = 0.0f;  // the target's height when its object was last at rest
};

template <> struct EnumNames<FollowCamera::Variant> {
  static constexpr std::array values{std::pair{FollowCamera::Variant::Road, "Road"},
                                     std::pair{FollowCamera::Variant::Flips, "Flips"},
                                     std::pair{FollowCamera::Variant::Ledges, "Ledges"}};
};

}  // namespace flipstick
