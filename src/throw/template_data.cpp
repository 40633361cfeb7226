/*
 * Answers two lookups, a skin family by index and a start pose by game mode, and lists the fields
 * of the data components so that content can fill them.
 */
#include "throw/template_data.h"

#include "platform/content/component_types.h"

namespace flipstick {

const std::vector<std::string>* SkinFamilies::Family(int mainId) const {
  // The size is cast to int so that the comparison stays signed. With 3 families, ids 0 to 2 pass,
  // and -1 or 3 gives null.
  if (mainId < 0 || mainId >= static_cast<int>(families.size())) return nullptr;
  return &families[static_cast<size_t>(mainId)];
}

void SkinFamilies::Describe(TypeBuilder<SkinFamilies>& t) { t.Field("families", &SkinFamilies::families); }

StartPoses::Pose StartPoses::PoseFor(GameMode mode) const {
  switch (mode) {
    case GameMode::Racing: return {racingPosition, racingRotation};
    case GameMode::Flipping: return {flippingPosition, flippingRotation};
    case GameMode::Survival: return {survivalPosition, survivalRotation};
    case GameMode::Destroy: return {destroyPosition, destroyRotation};
  }
  // Reached only by a value outside the four modes, which gets the racing pose.
  return {racingPosition, racingRotation};
}

void StartPoses::Describe(TypeBuilder<StartPoses>& t) {
  using S = StartPoses;
  t.Field("racingPosition", &S::racingPosition)
      .Field("racingRotation", &S::racingRotation)
      .Field("flippingPosition", &S::flippingPosition)
      .Field("flippingRotation", &S::flippingRotation)
      .Field("survivalPosition", &S::survivalPosition)
      .Field("survivalRotation", &S::survivalRotation)
      .Field("destroyPosition", &S::destroyPosition)
      .Field("destroyRotation", &S::destroyRotation);
}

void PiecePlacement::Describe(TypeBuilder<PiecePlacement>& t) {
  t.Field("startPosition", &PiecePlacement::startPosition)
      .Field("startRotation", &PiecePlacement::startRotation)
      .Field("width", &PiecePlacement::width);
}

}  // namespace flipstick
