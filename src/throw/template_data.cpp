#include "throw/template_data.h"

namespace flipstick {

const std::vector<std::string>* ListSkin::Family(int mainId) const {
  const std::vector<std::string>* lists[] = {&listSkin1,  &listSkin2,  &listSkin3,  &listSkin4,  &listSkin5,
                                             &listSkin6,  &listSkin7,  &listSkin8,  &listSkin9,  &listSkin10,
                                             &listSkin11, &listSkin12, &listSkin13, &listSkin14, &listSkin15};
  if (mainId < 0 || mainId >= static_cast<int>(std::size(lists))) return nullptr;
  return lists[mainId];
}

void ListSkin::Describe(TypeBuilder<ListSkin>& t) {
  t.Field("listSkin1", &ListSkin::listSkin1)
      .Field("listSkin2", &ListSkin::listSkin2)
      .Field("listSkin3", &ListSkin::listSkin3)
      .Field("listSkin4", &ListSkin::listSkin4)
      .Field("listSkin5", &ListSkin::listSkin5)
      .Field("listSkin6", &ListSkin::listSkin6)
      .Field("listSkin7", &ListSkin::listSkin7)
      .Field("listSkin8", &ListSkin::listSkin8)
      .Field("listSkin9", &ListSkin::listSkin9)
      .Field("listSkin10", &ListSkin::listSkin10)
      .Field("listSkin11", &ListSkin::listSkin11)
      .Field("listSkin12", &ListSkin::listSkin12)
      .Field("listSkin13", &ListSkin::listSkin13)
      .Field("listSkin14", &ListSkin::listSkin14)
      .Field("listSkin15", &ListSkin::listSkin15);
}

void StartTransform::Describe(TypeBuilder<StartTransform>& t) {
  t.Field("startPositionGameplay1", &StartTransform::startPositionGameplay1)
      .Field("startRotationGameplay1", &StartTransform::startRotationGameplay1)
      .Field("startPositionGameplay2", &StartTransform::startPositionGameplay2)
      .Field("startRotationGameplay2", &StartTransform::startRotationGameplay2)
      .Field("startPositionGameplay3", &StartTransform::startPositionGameplay3)
      .Field("startRotationGameplay3", &StartTransform::startRotationGameplay3)
      .Field("startPositionGameplay4", &StartTransform::startPositionGameplay4)
      .Field("startRotationGameplay4", &StartTransform::startRotationGameplay4);
}

void MainObject::Describe(TypeBuilder<MainObject>& t) {
  t.Field("startPosition", &MainObject::startPosition)
      .Field("startRotation", &MainObject::startRotation)
      .Field("width", &MainObject::width);
}

}  // namespace flipstick
