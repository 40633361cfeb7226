#include "throw/template_data.h"

#include "platform/content/component_types.h"

namespace flipstick {

const std::vector<std::string>* ListSkin::Family(int mainId) const {
  if (mainId < 0 || mainId >= static_cast<int>(families.size())) return nullptr;
  return &families[static_cast<size_t>(mainId)];
}

void ListSkin::Describe(TypeBuilder<ListSkin>& t) { t.Field("families", &ListSkin::families); }

StartTransform::Pose StartTransform::PoseFor(GameMode mode) const {
  switch (mode) {
    case GameMode::Racing: return {racingPosition, racingRotation};
    case GameMode::Flipping: return {flippingPosition, flippingRotation};
    case GameMode::Survival: return {survivalPosition, survivalRotation};
    case GameMode::Destroy: return {destroyPosition, destroyRotation};
  }
  return {racingPosition, racingRotation};
}

void StartTransform::Describe(TypeBuilder<StartTransform>& t) {
  using S = StartTransform;
  t.Field("racingPosition", &S::racingPosition)
      .Field("racingRotation", &S::racingRotation)
      .Field("flippingPosition", &S::flippingPosition)
      .Field("flippingRotation", &S::flippingRotation)
      .Field("survivalPosition", &S::survivalPosition)
      .Field("survivalRotation", &S::survivalRotation)
      .Field("destroyPosition", &S::destroyPosition)
      .Field("destroyRotation", &S::destroyRotation);
}

void MainObject::Describe(TypeBuilder<MainObject>& t) {
  t.Field("startPosition", &MainObject::startPosition)
      .Field("startRotation", &MainObject::startRotation)
      .Field("width", &MainObject::width);
}

}  // namespace flipstick
