#include "throw/spinning_prop.h"

#include "online/network_view.h"
#include "platform/content/component_types.h"

#include "platform/scene/engine.h"
#include "online/room_link.h"

namespace flipstick {

void SpinningProp::OnFrame() {
  // Euler angles turn about z, then x, then y, so adding to y is a turn about the world's
  // vertical axis; done on the rotation itself it keeps x and z exact.
  Transform& t = transform();
  const float step = Radians(engine().clock().delta() * speed);
  t.set_rotation(AngleAxis(step, Vec3(0.0f, 1.0f, 0.0f)) * t.rotation());
}

void SpinningProp::OnCreate() {
  if (NetworkView* view = GetComponent<NetworkView>()) view->On("DestroyObject", this, &SpinningProp::DestroyObject);
}

void SpinningProp::DestroyObject() {
  RoomLink* room = RoomLink::Current();
  if (room && room->IsMasterClient()) room->DestroyRoomObject(object());
}

void SpinningProp::DestroyObject_RPC() {
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), "DestroyObject", {}, false);
}

void SpinningProp::Describe(TypeBuilder<SpinningProp>& t) { t.Field("speed", &SpinningProp::speed); }

}  // namespace flipstick
