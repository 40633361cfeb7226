#pragma once
// Visual effects (particles, trails, camera shake, widget tweens) run only where frames are
// drawn: the presentation installs this system beside the renderer. A headless run has none,
// so there every effect stays idle and costs nothing; game code calls the effects the same way.
#include "platform/scene/system.h"

namespace flipstick {

class ComponentTypes;
class Engine;

class Effects : public EngineSystem {
 public:
  static Effects& Install(Engine& engine);
  // Null when frames are not drawn (headless, bare tests).
  static Effects* Of(Engine& engine);
  // The share of every burst the quality level draws, 0..1.
  static float share();
};

void RegisterEffectTypes(ComponentTypes& types);

}  // namespace flipstick
