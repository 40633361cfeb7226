#pragma once
// A hazard any scene may carry: a player object that touches it loses a life (survival, where
// the thrown object then respawns while lives remain) or ends its play.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class DeathHazard : public Component {
 public:
  void OnContactBegin(const Contact& contact) override;
  static void Describe(TypeBuilder<DeathHazard>&) {}
};

}  // namespace flipstick
