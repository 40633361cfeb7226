#pragma once
// A scene's look, read from its "environment" block (docs/rendering.md):
//   {"clearColor": "#3B8FE0", "skyTop": "#2F7FE0", "skyHorizon": "#CFE9FF", "skyGround": "#9DB8C9",
//    "ambientColor": "#8AA4C8", "ambientIntensity": 1.0,
//    "fogColor": "#CFE9FF", "fogStart": 40, "fogEnd": 160}
// The sky gradient is drawn when "skyTop" is given, else the screen is cleared to clearColor.
// Fog is on when fogEnd is above fogStart. Entries that do not parse keep their defaults.
#include <nlohmann/json.hpp>

#include "core/math.h"

namespace flipstick {

struct Environment {
  Vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool sky = false;
  Vec3 skyTop{0.18f, 0.5f, 0.88f};
  Vec3 skyHorizon{0.81f, 0.91f, 1.0f};
  Vec3 skyGround{0.62f, 0.72f, 0.79f};
  Vec3 ambientColor{0.55f, 0.62f, 0.75f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  Vec3 fogColor{0.81f, 0.91f, 1.0f};
  float fogStart = 40.0f;
  float fogEnd = 160.0f;
};

Environment ReadEnvironment(const nlohmann::json& block);

}  // namespace flipstick
