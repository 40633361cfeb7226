#include "worlds/backdrop_trigger.h"
#include "platform/content/component_types.h"

#include "platform/log/log.h"
#include "platform/physics/contact.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

void BackdropTrigger::OnTriggerEnter(const TriggerContact& trigger) {
  Object* entered = trigger.otherObject;
  if (!entered) return;
  log::Debug("BackdropTrigger entered by ", entered->name());
  // Only a part of a player object counts, and only of the local player's own copy.
  const Transform* parent = entered->transform().parent();
  if (!parent) return;
  const ThrowObject* player = parent->object().GetComponent<ThrowObject>();
  if (!player || !player->isLocalPlayer) return;
  // A trigger inside a background template cannot name the scene's background; it then drives
  // the one it sits under, or else the scene's.
  if (!dynamicBackground2) {
    for (const Transform* t = transform().parent(); t && !dynamicBackground2; t = t->parent())
      dynamicBackground2 = t->object().GetComponent<LeapfrogBackdrop>();
    if (!dynamicBackground2) dynamicBackground2 = engine().FindObjectOfType<LeapfrogBackdrop>();
  }
  // A trigger on the element behind has already had its leap: a spinning object that brings
  // another of its parts back into it must not send the element in front away too.
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (const BackdropElement* element = t->object().GetComponent<BackdropElement>()) {
      if (element->id == BackdropElement::kBehind) return;
      break;
    }
  if (LeapfrogBackdrop* background = dynamicBackground2.get()) background->isHandle = true;
}

void BackdropTrigger::Describe(TypeBuilder<BackdropTrigger>& t) { t.Field("dynamicBackground2", &BackdropTrigger::dynamicBackground2); }

}  // namespace flipstick
