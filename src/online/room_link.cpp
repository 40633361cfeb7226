/*
 * Holds the installed RoomLink for each engine, and lets play code look up or strip an object's
 * network parts without including the network headers.
 */
#include "online/room_link.h"

#include "online/network_view.h"
#include "platform/scene/engine.h"
#include "platform/scene/per_engine.h"

namespace flipstick {

namespace {
PerEngine<RoomLink> installed;
}  // namespace

RoomLink* RoomLink::Current() { return installed.Current(); }
void RoomLink::Install(RoomLink* link) { installed.Set(link); }
void RoomLink::Uninstall(RoomLink* link) { installed.Remove(link); }

std::optional<int> ViewIdOf(const Object& object) {
  if (const NetworkView* view = object.GetComponent<NetworkView>()) return view->viewID;
  return std::nullopt;
}

void RemoveNetworkComponents(Object& object) {
  Engine& engine = object.engine();
  // The two motion components hold references to the view, so they are destroyed before it.
  if (auto* c = object.GetComponent<NetworkSmoothing>()) engine.Destroy(c);
  if (auto* c = object.GetComponent<NetworkRigidbody>()) engine.Destroy(c);
  if (auto* c = object.GetComponent<NetworkView>()) engine.Destroy(c);
}

}  // namespace flipstick
