#pragma once
// On the gameplay camera: follows the player object's "PositionCamera" child with the offset it
// had when the target was taken, covering a fixed fraction of the way each frame, within the
// limits of the scene's variant.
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

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<FollowCamera>& t);

 private:
  Transform& Moved() const;
};

template <> struct EnumNames<FollowCamera::Variant> {
  static constexpr std::array values{std::pair{FollowCamera::Variant::Road, "Road"},
                                     std::pair{FollowCamera::Variant::Flips, "Flips"},
                                     std::pair{FollowCamera::Variant::Ledges, "Ledges"}};
};

}  // namespace flipstick
