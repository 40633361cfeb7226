#pragma once
// On the gameplay camera: follows the player object's "PositionCamera" child with the offset it
// had when the target was taken, covering a fixed fraction of the way each frame, within the
// limits of the scene's variant.
#include <array>
#include <utility>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class FollowCamera : public Component {
 public:
  // A follow variant chosen per scene, not a game mode.
  enum class Gameplay { Gameplay1 = 0, Gameplay2 = 1, Gameplay3 = 2 };

  Ref<Object> myTransform;  // the camera's own object
  Ref<Object> target;       // a "PositionCamera" child of a player object
  float smoothTime = 0.3f;  // fraction of the remaining way per frame, limited to [0, 1]
  Vec3 offset{0.0f};        // target minus camera, taken when the target is acquired
  Gameplay gameplay = Gameplay::Gameplay1;
  bool onceTime1 = false;   // take the offset again next frame (spectating switches)

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<FollowCamera>& t);

 private:
  Transform& Moved() const;
};

template <> struct EnumNames<FollowCamera::Gameplay> {
  static constexpr std::array values{std::pair{FollowCamera::Gameplay::Gameplay1, "Gameplay1"},
                                     std::pair{FollowCamera::Gameplay::Gameplay2, "Gameplay2"},
                                     std::pair{FollowCamera::Gameplay::Gameplay3, "Gameplay3"}};
};

}  // namespace flipstick
