#pragma once
// Data-only components set in scenes and templates: the skin templates, the start pose of a
// player object per mode, and how a road or background piece is laid.
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

// One per gameplay scene. listSkin1..15: the player templates of skin family 0..14, one per
// colour variant in variant order (template names in content/templates).
class ListSkin : public Component {
 public:
  std::vector<std::string> listSkin1, listSkin2, listSkin3, listSkin4, listSkin5, listSkin6, listSkin7, listSkin8,
      listSkin9, listSkin10, listSkin11, listSkin12, listSkin13, listSkin14, listSkin15;
  // The list of a family index (0..14), or null outside that range.
  const std::vector<std::string>* Family(int mainId) const;
  static void Describe(TypeBuilder<ListSkin>& t);
};

// On every player template: where the object starts, and how it is turned, in each mode.
class StartTransform : public Component {
 public:
  Vec3 startPositionGameplay1{0}, startRotationGameplay1{0};
  Vec3 startPositionGameplay2{0}, startRotationGameplay2{0};
  Vec3 startPositionGameplay3{0}, startRotationGameplay3{0};
  Vec3 startPositionGameplay4{0}, startRotationGameplay4{0};
  static void Describe(TypeBuilder<StartTransform>& t);
};

// On every road and background piece template: its y and z (from startPosition), its turn,
// and its length along x.
class MainObject : public Component {
 public:
  Vec3 startPosition{0};
  Vec3 startRotation{0};
  float width = 0.0f;
  static void Describe(TypeBuilder<MainObject>& t);
};

}  // namespace flipstick
