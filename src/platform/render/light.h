#pragma once
// The sun: a directional light shining along its transform's forward (+z).
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class Light : public Component {
 public:
  Vec4 color{1.0f, 0.97f, 0.9f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.6f;  // 0: no darkening, 1: shadowed surfaces get ambient light only
  // Half the side of the square around the camera's view that casts shadows, in metres.
  float shadowDistance = 40.0f;

  Vec3 direction() const { return transform().forward(); }
  static void Describe(TypeBuilder<Light>& t);
};

}  // namespace flipstick
