#pragma once
// Data-only components set in scenes and templates: the skin templates, the start pose of a
// player object per mode, and how a road or background piece is laid.
#include <string>
#include <vector>

#include "core/match_mode.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

// One per gameplay scene and in the skin preview: families[N] holds the player templates of
// skin family N ("MainIDSkin"), one per colour variant ("SubIDSkin") in variant order.
class SkinFamilies : public Component {
 public:
  std::vector<std::vector<std::string>> families;
  // The list of a family index, or null outside the families.
  const std::vector<std::string>* Family(int mainId) const;
  static void Describe(TypeBuilder<SkinFamilies>& t);
};

// On every player template: where the object starts, and how it is turned, in each mode.
class StartPoses : public Component {
 public:
  Vec3 racingPosition{0}, racingRotation{0};
  Vec3 flippingPosition{0}, flippingRotation{0};
  Vec3 survivalPosition{0}, survivalRotation{0};
  Vec3 destroyPosition{0}, destroyRotation{0};

  struct Pose {
    Vec3 position, rotation;  // rotation in Euler degrees
  };
  Pose PoseFor(GameMode mode) const;
  static void Describe(TypeBuilder<StartPoses>& t);
};

// On every road and background piece template: its y and z (from startPosition), its turn,
// and its length along x.
class PiecePlacement : public Component {
 public:
  Vec3 startPosition{0};
  Vec3 startRotation{0};
  float width = 0.0f;
  static void Describe(TypeBuilder<PiecePlacement>& t);
};

}  // namespace flipstick
