#pragma once
// The short-lived puff of a blown-up target: the object's children fly outward from its centre
// while they shrink and fade, and the object removes itself after `lifetime` seconds.
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class MeshRenderer;

class ExplosionPuff : public Component {
 public:
  float lifetime = 1.0f;  // seconds until the puff is gone
  float spread = 1.5f;    // how far the pieces travel outward over the lifetime, in units

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<ExplosionPuff>& t);

 private:
  struct Piece {
    Ref<Object> object;
    Ref<MeshRenderer> look;  // found once: the fade sets its alpha every frame
    Vec3 position;
    Vec3 scale;
    float alpha;
  };
  std::vector<Piece> pieces_;
  float age_ = 0.0f;
};

}  // namespace flipstick
