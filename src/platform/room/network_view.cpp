/*
 * Runs room messages and motion records through what an object's components registered. Dispatch
 * picks handlers by name and argument fit, while WriteMotion and ReadMotion walk one observer list
 * in the same order. OnCreate indexes the view with the room unless its id is 0, and OnDestroy
 * takes it out.
 */
#include "platform/room/network_view.h"

#include "platform/content/component_types.h"
#include "platform/log/log.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"

namespace flipstick {

void NetworkView::Describe(TypeBuilder<NetworkView>& t) {
  t.Field("viewID", &NetworkView::viewID).Field("isMine", &NetworkView::isMine);
}

void NetworkView::Observe(Component* observer, std::function<void(MotionStream&)> serialize) {
  observers_.push_back({observer, std::move(serialize)});
}

bool NetworkView::Dispatch(std::string_view name, const std::vector<net::Value>& arguments) {
  bool taken = false;
  // A handler may destroy components or register more; walk a copy.
  const std::vector<Handler> handlers = handlers_;
  // The owner is tested for each handler, since an earlier one may have destroyed it.
  for (const Handler& h : handlers)
    if (h.name == name && h.owner && h.call(arguments))
      taken = true;
  if (!taken) log::Debug("room message ", name, " to view ", viewID, " found no handler for its arguments");
  return taken;
}

std::string NetworkView::WriteMotion() {
  MotionStream out;
  for (const Observer& o : observers_)
    if (o.owner) o.serialize(out);
  return out.written();
}

bool NetworkView::ReadMotion(std::string_view bytes) {
  MotionStream in(bytes);
  for (const Observer& o : observers_)
    if (o.owner) o.serialize(in);
  // The observers have already run by now, so false does not undo what they read.
  return in.finished();
}

void NetworkView::OnCreate() {
  if (RoomScene* room = RoomScene::Of(engine()); room && viewID != 0) room->Register(*this);
}

void NetworkView::OnDestroy() {
  if (RoomScene* room = RoomScene::Of(engine())) room->Unregister(*this);
}

}  // namespace flipstick
