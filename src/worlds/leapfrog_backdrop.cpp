/*
 * Keeps two background elements taking turns in front. Setting isHandle starts a wait of kDelay in
 * OnFrame, after which Leapfrog places the rear element and swaps the two marks, so the next
 * request moves the other one. Requests repeated during the wait merge into a single leap.
 */
#include "worlds/leapfrog_backdrop.h"
#include "platform/content/component_types.h"

#include "platform/scene/engine.h"

namespace flipstick {

void LeapfrogBackdrop::OnFrame() {
  if (!isHandle) {
    // Zeroed while idle, so each request waits its full delay.
    time = 0.0f;
    return;
  }
  time += engine().clock().delta();
  if (time <= kDelay) return;

  size_t behind = listEmelent.size();
  for (size_t i = 0; i < listEmelent.size(); ++i)
    if (const BackdropElement* e = listEmelent[i].get(); e && e->id == BackdropElement::kBehind) {
      behind = i;
      break;
    }
  // Only the first two elements take part; a later one marked "behind" moves nothing.
  if (behind < 2 && listEmelent.size() >= 2) {
    BackdropElement* first = listEmelent[0].get();
    BackdropElement* second = listEmelent[1].get();
    if (first && second) {
      if (behind == 1) Leapfrog(*second, *first);
      else Leapfrog(*first, *second);
    }
  }
  isHandle = false;
}

void LeapfrogBackdrop::Leapfrog(BackdropElement& behind, BackdropElement& front) {
  // The child's world x is the joining point, so the moved element's origin lands on it.
  const Transform* farEnd = front.transform().GetChild(BackdropElement::kFarEndChild);
  if (farEnd) {
    Vec3 p = behind.transform().position();
    p.x = farEnd->position().x;
    behind.transform().set_position(p);
  }
  // The marks swap even without a far-end child, in which case nothing is moved.
  behind.id = BackdropElement::kInFront;
  front.id = BackdropElement::kBehind;
}

void LeapfrogBackdrop::Describe(TypeBuilder<LeapfrogBackdrop>& t) {
  t.Field("listEmelent", &LeapfrogBackdrop::listEmelent)
      .Field("isHandle", &LeapfrogBackdrop::isHandle)
      .Field("time", &LeapfrogBackdrop::time);
}

}  // namespace flipstick
