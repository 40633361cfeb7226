/*
 * Ties a room connection to the scene: requests go out through the connection, and its events come
 * back to build, find, move and destroy networked objects. DeliverEvents services the connection,
 * which reports to this class as its listener. Object events work on views_, an index by view id
 * that views enter from OnCreate and leave from OnDestroy, while connection and player events are
 * passed on to the listeners. Both lists refer to components weakly, so destroyed ones are
 * skipped. OnInstantiate sets a view's id before its OnCreate, which indexes it under that id.
 */
#include "platform/room/room_scene.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
net::Vector3 ToWire(const Vec3& v) { return {v.x, v.y, v.z}; }
net::Quaternion ToWire(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 FromWire(const net::Vector3& v) { return {v[0], v[1], v[2]}; }
// The Quat constructor takes w first, while the wire order is x, y, z, w.
Quat FromWire(const net::Quaternion& q) { return Quat(q[3], q[0], q[1], q[2]); }
}  // namespace

RoomScene::RoomScene(Engine& engine, std::unique_ptr<RoomConnection> connection)
    : engine_(engine), connection_(std::move(connection)) {
  connection_->SetListener(this);
}

RoomScene::~RoomScene() {
  // Detached first, so that an event raised by Disconnect cannot reach this object while it is
  // being destroyed.
  connection_->SetListener(nullptr);
  connection_->Disconnect();
}

RoomScene* RoomScene::Of(Engine& engine) { return engine.system<RoomScene>(); }

// Only the listener is held weakly; the events pointer is plain and must stay valid as long as the
// listener lives.
void RoomScene::Listen(Component& listener, net::RoomEvents& events) { listeners_.push_back({&listener, &events}); }

template <class Fn> void RoomScene::Tell(Fn&& fn) {
  // Listeners may go, or come, while told.
  std::erase_if(listeners_, [](const Listener& l) { return !l.owner; });
  const std::vector<Listener> now = listeners_;
  // One added during the telling first hears the next event; one destroyed by an earlier callback
  // is passed over.
  for (const Listener& l : now)
    if (l.owner) fn(*l.events);
}

Object* RoomScene::Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                               bool roomOwned) {
  lastLocal_ = nullptr;
  // The connection calls OnInstantiate inside, which builds the object.
  if (!connection_->Instantiate(std::string(templatePath), ToWire(position), ToWire(rotation), 0, roomOwned))
    return nullptr;
  // Also null when the room accepted the call but this build has no such template, since
  // OnInstantiate then stores null.
  return std::exchange(lastLocal_, nullptr);
}

// Only asks the room; the object itself goes in OnDestroy. False when it has no view or the
// connection refuses.
bool RoomScene::Destroy(Object& object) {
  const NetworkView* view = object.GetComponent<NetworkView>();
  return view && connection_->Destroy(view->viewID);
}

bool RoomScene::Send(NetworkView& view, const std::string& name, std::vector<net::Value> arguments, bool buffered) {
  return connection_->SendRoomMessage(view.viewID, name, std::move(arguments),
                                      buffered ? net::MessageTarget::AllBuffered : net::MessageTarget::All);
}

NetworkView* RoomScene::FindView(int viewId) const {
  const auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

void RoomScene::ForEachView(const std::function<void(NetworkView&)>& fn) const {
  // Collected first, because fn may create or destroy views and so change views_ during the walk.
  std::vector<Ref<NetworkView>> all;
  for (const auto& [id, view] : views_) all.push_back(view);
  for (const Ref<NetworkView>& v : all)
    if (NetworkView* view = v.get()) fn(*view);
}

void RoomScene::Register(NetworkView& view) {
  Ref<NetworkView>& slot = views_[view.viewID];
  if (slot && slot.get() != &view) log::Warning("two network views share view id ", view.viewID, "; the newer is used");
  slot = &view;
}

void RoomScene::Unregister(NetworkView& view) {
  const auto it = views_.find(view.viewID);
  // If views A and B share id 7 and B registered last, destroying A leaves the slot to B. A slot
  // whose view is gone is erased too.
  if (it != views_.end() && (!it->second || it->second.get() == &view)) views_.erase(it);
}

void RoomScene::DeliverEvents() { connection_->Service(); }

void RoomScene::SceneUnloading(Scene&) {
  // The room was joined for the scene that is going: its players, objects and messages end
  // with it. The connection stays, for the next online scene.
  if (connection_->inRoom()) connection_->LeaveRoom();
  // Views destroyed after this find no entry, which Unregister accepts.
  views_.clear();
  listeners_.clear();
}

void RoomScene::ApplicationQuitting() { connection_->Disconnect(); }

void RoomScene::OnConnectedToServer() {
  Tell([](net::RoomEvents& e) { e.OnConnectedToServer(); });
}
void RoomScene::OnConnectFailed(std::string_view cause) {
  Tell([&](net::RoomEvents& e) { e.OnConnectFailed(cause); });
}
void RoomScene::OnDisconnected(std::string_view cause) {
  Tell([&](net::RoomEvents& e) { e.OnDisconnected(cause); });
}
void RoomScene::OnCreatedRoom() {
  Tell([](net::RoomEvents& e) { e.OnCreatedRoom(); });
}
void RoomScene::OnJoinedRoom() {
  Tell([](net::RoomEvents& e) { e.OnJoinedRoom(); });
}
void RoomScene::OnJoinRandomFailed(net::Reason reason) {
  Tell([&](net::RoomEvents& e) { e.OnJoinRandomFailed(reason); });
}
void RoomScene::OnJoinRoomFailed(net::Reason reason, std::string_view detail) {
  Tell([&](net::RoomEvents& e) { e.OnJoinRoomFailed(reason, detail); });
}
void RoomScene::OnCreateRoomFailed(net::Reason reason, std::string_view detail) {
  Tell([&](net::RoomEvents& e) { e.OnCreateRoomFailed(reason, detail); });
}
void RoomScene::OnLeftRoom() {
  Tell([](net::RoomEvents& e) { e.OnLeftRoom(); });
}
void RoomScene::OnPlayerEntered(int32_t actor) {
  Tell([&](net::RoomEvents& e) { e.OnPlayerEntered(actor); });
}
void RoomScene::OnPlayerLeft(int32_t actor) {
  Tell([&](net::RoomEvents& e) { e.OnPlayerLeft(actor); });
}
void RoomScene::OnMasterClientSwitched(int32_t newMaster) {
  // Room objects pass to the new master with the room.
  ForEachView([&](NetworkView& view) {
    // Updated before the listeners are told, so they already see who writes each room object.
    if (view.roomOwned) view.isMine = connection_->Controls(view.viewID);
  });
  Tell([&](net::RoomEvents& e) { e.OnMasterClientSwitched(newMaster); });
}

void RoomScene::OnInstantiate(const net::NetworkObjectInfo& info) {
  const bool mine = connection_->Controls(info.viewId);
  // A network template path ("Gameplay4/Object/Box") names the template by its last part.
  const std::string_view path = info.templatePath;
  // In the example the last slash is at index 16, so the name starts at 17 and is "Box". Without a
  // slash the whole path is the name.
  const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  Object* made = engine_.InstantiatePrepared(name, FromWire(info.position), FromWire(info.rotation),
                                             [&](Object& root) {
                                               // The template's own view is used if it has one. Its
                                               // fields are filled before OnCreate, where
                                               // components may read them.
                                               NetworkView* view = root.GetComponent<NetworkView>();
                                               if (!view)
                                                 view = static_cast<NetworkView*>(
                                                     root.AttachComponent(std::make_unique<NetworkView>()));
                                               view->viewID = info.viewId;
                                               view->ownerActor = info.owner;
                                               view->roomOwned = info.owner == 0;
                                               view->isMine = mine;
                                             });
  if (!made) log::Warning("the room made ", info.templatePath, ", which this build does not have");
  // Objects made by other peers leave lastLocal_ alone, so Instantiate returns only what this peer
  // asked for.
  if (info.local) lastLocal_ = made;
}

void RoomScene::OnDestroy(int32_t viewId) {
  if (NetworkView* view = FindView(viewId)) engine_.Destroy(&view->object());
}

void RoomScene::OnRoomMessage(const net::RoomMessage& message) {
  // A message for an object this peer no longer has finds nothing and does nothing.
  if (NetworkView* view = FindView(message.viewId)) view->Dispatch(message.name, message.arguments);
}

void RoomScene::OnSerialize() {
  ForEachView([&](NetworkView& view) {
    if (view.ownerActor == 0 && !view.roomOwned) return;  // scene views carry no motion
    if (!connection_->Controls(view.viewID)) return;
    std::string record = view.WriteMotion();
    // Empty when no observer wrote anything, and then nothing is sent.
    if (!record.empty()) connection_->WriteMotion(view.viewID, std::move(record));
  });
}

void RoomScene::OnMotion(int32_t, int32_t viewId, std::string_view bytes) {
  NetworkView* view = FindView(viewId);
  // A record for an object this peer controls is dropped, so it cannot overwrite the motion
  // written here.
  if (!view || connection_->Controls(viewId)) return;
  if (!view->ReadMotion(bytes)) log::Debug("a motion record for view ", viewId, " did not fit its observers");
}

}  // namespace flipstick
