#include "online/room_link.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "online/network_view.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
// One installed link per engine, as the match link: the peers of a test room run side by side.
std::vector<std::pair<const Engine*, RoomLink*>> installed;
}  // namespace

RoomLink* RoomLink::Current() {
  // The running engine's own; else one published outside every engine (a bare test).
  const Engine* running = Engine::Running();
  for (auto it = installed.rbegin(); it != installed.rend(); ++it)
    if (!running || it->first == running) return it->second;
  for (auto it = installed.rbegin(); it != installed.rend(); ++it)
    if (!it->first) return it->second;
  return nullptr;
}

void RoomLink::Install(RoomLink* link) {
  const Engine* running = Engine::Running();
  std::erase_if(installed, [&](const auto& entry) { return entry.first == running; });
  if (link) installed.emplace_back(running, link);
}

void RoomLink::Uninstall(RoomLink* link) {
  std::erase_if(installed, [&](const auto& entry) { return entry.second == link; });
}

std::optional<int> ViewIdOf(const Object& object) {
  if (const NetworkView* view = object.GetComponent<NetworkView>()) return view->viewID;
  return std::nullopt;
}

void RemoveNetworkComponents(Object& object) {
  Engine& engine = object.engine();
  if (auto* c = object.GetComponent<NetworkSmoothing>()) engine.Destroy(c);
  if (auto* c = object.GetComponent<NetworkRigidbody>()) engine.Destroy(c);
  if (auto* c = object.GetComponent<NetworkView>()) engine.Destroy(c);
}

}  // namespace flipstick
