/*
 * Serves a request, raised through isHandle, to move the rear background element ahead of the
 * other. OnFrame lets kDelay pass, finds the element marked behind and has Leapfrog move it and
 * swap the marks. The request is then cleared even if nothing could move.
 */
#include "worlds/dynamic_background2.h"
#include "platform/content/component_types.h"

#include "platform/scene/engine.h"

namespace flipstick {

void DynamicBackground2::OnFrame() {
  if (!isHandle) {
    time = 0.0f;
    return;
  }
  time += engine().clock().delta();
  if (time <= kDelay) return;

  // The list size stands for "none found" and fails the test below, unless the list is shorter
  // than two, which the second test catches.
  size_t behind = listEmelent.size();
  for (size_t i = 0; i < listEmelent.size(); ++i)
    if (const ElementBackground* e = listEmelent[i].get(); e && e->id == ElementBackground::kBehind) {
      behind = i;
      break;
    }
  // Only the first two elements take part; a later one marked "behind" moves nothing.
  if (behind < 2 && listEmelent.size() >= 2) {
    ElementBackground* first = listEmelent[0].get();
    ElementBackground* second = listEmelent[1].get();
    if (first && second) {
      if (behind == 1) Leapfrog(*second, *first);
      else Leapfrog(*first, *second);
    }
  }
  isHandle = false;
}

void DynamicBackground2::Leapfrog(ElementBackground& behind, ElementBackground& front) {
  const Transform* farEnd = front.transform().GetChild(ElementBackground::kFarEndChild);
  if (farEnd) {
    Vec3 p = behind.transform().position();
    // Only x changes, so the element keeps its own height and depth.
    p.x = farEnd->position().x;
    behind.transform().set_position(p);
  }
  behind.id = ElementBackground::kInFront;
  front.id = ElementBackground::kBehind;
}

void DynamicBackground2::Describe(TypeBuilder<DynamicBackground2>& t) {
  t.Field("listEmelent", &DynamicBackground2::listEmelent)
      .Field("isHandle", &DynamicBackground2::isHandle)
      .Field("time", &DynamicBackground2::time);
}

}  // namespace flipstick
