/*
 * Plays a room service in memory, with one room shared by the peers of a hub. A peer's call
 * changes the hub's state at once, while the other peers learn of it from events queued in their
 * inboxes, which run in Service or Settle. The sender's own message, instantiate and destroy
 * events run inside the call instead. Cached events let a late joiner rebuild the objects and
 * buffered messages it missed.
 */
#include "support/fake_room.h"

#include <algorithm>

#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {

namespace {
constexpr int32_t kViewsPerActor = 100000;  // as the service: actor n's views are n*100000+1..
}

std::unique_ptr<FakeRoomPeer> FakeRoomHub::NewPeer() {
  auto peer = std::make_unique<FakeRoomPeer>(*this);
  // The caller owns the peer and the hub keeps a raw pointer, which the peer's destructor removes;
  // the hub must therefore outlive its peers.
  peers_.push_back(peer.get());
  return peer;
}

FakeRoomPeer::~FakeRoomPeer() {
  events_ = &none_;
  LeaveRoom();
  std::erase(hub_.peers_, this);
}

void FakeRoomHub::Settle() {
  // Handling an event can post further ones, so rounds repeat until one finds no peer pending. The
  // cap stops peers that keep answering each other, and events may then still be queued.
  for (int rounds = 0; rounds < 100; ++rounds) {
    bool any = false;
    // A copy, so that a handler adding a peer does not invalidate the loop.
    const std::vector<FakeRoomPeer*> now = peers_;
    for (FakeRoomPeer* p : now)
      if (p->pending()) {
        any = true;
        p->Service();
      }
    if (!any) return;
  }
}

FakeRoomPeer* FakeRoomHub::PeerOf(int32_t actor) {
  for (FakeRoomPeer* p : peers_)
    if (p->actor_ == actor) return p;
  return nullptr;
}

void FakeRoomHub::Broadcast(int32_t from, bool includeSender, const std::function<void(net::RoomEvents&)>& event) {
  for (int32_t actor : actors_)
    if (actor != from || includeSender)
      if (FakeRoomPeer* p = PeerOf(actor)) p->Post(event);
}

void FakeRoomPeer::Service() {
  while (!inbox_.empty()) {
    // Taken off the queue before it runs, because a handler may post to this inbox or clear it by
    // leaving the room.
    auto event = std::move(inbox_.front());
    inbox_.pop_front();
    event(*events_);
  }
}

void FakeRoomPeer::ConnectToBestRegion(const std::string& version) {
  gameVersion = version;
  connected_ = true;
  Post([](net::RoomEvents& e) { e.OnConnectedToServer(); });
}

void FakeRoomPeer::Disconnect() {
  if (!connected_) return;
  LeaveRoom();
  connected_ = false;
}

void FakeRoomPeer::LoseConnection() {
  LeaveRoom();
  inbox_.clear();  // no "left the room" for a dropped peer
  connected_ = false;
  // Posted after the clear, so the disconnect is the one event left for this peer.
  Post([](net::RoomEvents& e) { e.OnDisconnected("Timeout"); });
}

const char* FakeRoomPeer::stateName() const {
  if (inRoom()) return "Joined";
  return connected_ ? "ConnectedToServer" : "Disconnected";
}

void FakeRoomPeer::Enter(bool created) {
  actor_ = hub_.nextActor_++;
  // Actor 2 starts at 200000, and Instantiate increments first, so its first view is 200001.
  nextView_ = actor_ * kViewsPerActor;
  hub_.Broadcast(actor_, false, [a = actor_](net::RoomEvents& e) { e.OnPlayerEntered(a); });
  hub_.actors_.push_back(actor_);
  if (created) Post([](net::RoomEvents& e) { e.OnCreatedRoom(); });
  Post([](net::RoomEvents& e) { e.OnJoinedRoom(); });
  // The replay follows OnJoinedRoom and keeps the order in which the entries were cached, so the
  // newcomer is told it has joined before objects and messages arrive.
  for (const auto& entry : hub_.cache_) Post(entry.replay);
}

bool FakeRoomPeer::CreateRoom(const net::RoomOptions& options) {
  if (!connected_ || inRoom()) return false;
  if (hub_.exists_) {
    // A refusal arrives as an event and the call still returns true; false means the request could
    // not be made in this state.
    Post([](net::RoomEvents& e) { e.OnCreateRoomFailed(net::Reason::None, "the fake has one room"); });
    return true;
  }
  hub_.exists_ = true;
  hub_.open_ = options.open;
  hub_.maxPlayers_ = options.maxPlayers;
  hub_.properties_ = options.properties;
  Enter(true);
  return true;
}

bool FakeRoomPeer::JoinRandomRoom(const net::Properties& expected, uint8_t expectedMaxPlayers, net::MatchingMode) {
  if (!connected_ || inRoom()) return false;
  // The size must match exactly and every expected property must be present and equal. Extra
  // properties of the room do not count against it.
  bool fits = hub_.exists_ && hub_.open_ && hub_.maxPlayers_ == expectedMaxPlayers &&
              hub_.actors_.size() < hub_.maxPlayers_;
  for (const auto& [key, value] : expected) {
    const auto it = hub_.properties_.find(key);
    fits = fits && it != hub_.properties_.end() && it->second == value;
  }
  if (!fits) {
    Post([](net::RoomEvents& e) { e.OnJoinRandomFailed(net::Reason::None); });
    return true;
  }
  Enter(false);
  return true;
}

bool FakeRoomPeer::LeaveRoom() {
  if (!inRoom()) return false;
  const int32_t gone = actor_;
  // Read before the actor is erased and reset, since afterwards this peer no longer counts as a
  // member.
  const bool wasMaster = isMasterClient();
  std::erase(hub_.actors_, gone);
  actor_ = 0;
  // Drops room events not yet handled; OnLeftRoom is posted at the end so that it survives this.
  inbox_.clear();
  // Its objects and cache entries go; room objects stay with the room.
  std::vector<int32_t> views;
  for (const auto& [id, info] : hub_.objects_)
    if (info.owner == gone) views.push_back(id);
  // A viewId of 0 marks a buffered message. Object entries are removed by owner below, so a room
  // object this peer made stays cached for later joiners.
  std::erase_if(hub_.cache_, [gone](const FakeRoomHub::CachedEntry& c) { return c.actor == gone && c.viewId == 0; });
  // The ids were collected first because erasing from objects_ while iterating over it would
  // invalidate the iterator.
  for (int32_t id : views) {
    hub_.objects_.erase(id);
    std::erase_if(hub_.cache_, [id](const FakeRoomHub::CachedEntry& c) { return c.viewId == id; });
    hub_.Broadcast(gone, false, [id](net::RoomEvents& e) { e.OnDestroy(id); });
  }
  hub_.Broadcast(gone, false, [gone](net::RoomEvents& e) { e.OnPlayerLeft(gone); });
  // Actors are kept in order of entry, so mastership passes to the earliest remaining one: when 1
  // leaves 1, 2, 3, it goes to 2.
  if (wasMaster && !hub_.actors_.empty())
    hub_.Broadcast(gone, false, [m = hub_.actors_.front()](net::RoomEvents& e) { e.OnMasterClientSwitched(m); });
  // The last player out ends the room, room objects included, and CreateRoom can succeed again.
  if (hub_.actors_.empty()) {
    hub_.exists_ = false;
    hub_.cache_.clear();
    hub_.objects_.clear();
  }
  Post([](net::RoomEvents& e) { e.OnLeftRoom(); });
  return true;
}

bool FakeRoomPeer::SetRoomOpen(bool open) {
  if (!inRoom()) return false;
  hub_.open_ = open;
  return true;
}

bool FakeRoomPeer::SendRoomMessage(int32_t viewId, const std::string& name, std::vector<net::Value> arguments,
                                   net::MessageTarget target) {
  if (!inRoom()) return false;
  net::RoomMessage message{actor_, viewId, name, std::move(arguments)};
  auto deliver = [message](net::RoomEvents& e) { e.OnRoomMessage(message); };
  if (target == net::MessageTarget::AllBuffered) hub_.cache_.push_back({actor_, deliver, 0});
  hub_.Broadcast(actor_, false, deliver);
  events_->OnRoomMessage(message);  // the sender's own, inside the send
  return true;
}

std::optional<net::NetworkObjectInfo> FakeRoomPeer::Instantiate(const std::string& templatePath,
                                                                const net::Vector3& position,
                                                                const net::Quaternion& rotation, uint8_t group,
                                                                bool roomOwned) {
  if (!inRoom() || (roomOwned && !isMasterClient())) return std::nullopt;
  // A room object has owner 0, yet its view id still comes from its maker's range: the first made
  // by actor 1 is 100001.
  net::NetworkObjectInfo info{++nextView_, roomOwned ? 0 : actor_, actor_, templatePath, position, rotation, group, false};
  hub_.objects_[info.viewId] = info;
  auto made = [info](net::RoomEvents& e) { e.OnInstantiate(info); };
  hub_.cache_.push_back({actor_, made, info.viewId});
  hub_.Broadcast(actor_, false, made);
  // Set after the lambda copied info, so other peers and late joiners see local as false.
  info.local = true;
  events_->OnInstantiate(info);
  return info;
}

bool FakeRoomPeer::Destroy(int32_t viewId) {
  if (!Controls(viewId)) return false;
  hub_.objects_.erase(viewId);
  std::erase_if(hub_.cache_, [viewId](const FakeRoomHub::CachedEntry& c) { return c.viewId == viewId; });
  hub_.Broadcast(actor_, false, [viewId](net::RoomEvents& e) { e.OnDestroy(viewId); });
  events_->OnDestroy(viewId);
  return true;
}

bool FakeRoomPeer::Controls(int32_t viewId) const {
  if (!inRoom()) return false;
  // Ids 1 to 99999 lie below actor 1's range and belong to the master without an entry in
  // objects_. Higher ids need an entry, controlled by its owner, or by the master when the owner
  // is 0.
  if (viewId > 0 && viewId < kViewsPerActor) return isMasterClient();
  const auto it = hub_.objects_.find(viewId);
  return it != hub_.objects_.end() && (it->second.owner == actor_ || (it->second.owner == 0 && isMasterClient()));
}

void FakeRoomPeer::WriteMotion(int32_t viewId, std::string bytes) {
  if (!Controls(viewId)) return;
  // Five bytes for view 200001 are logged as "200001:5". Motion is not cached, so a late joiner
  // gets only what is sent after it enters.
  sentMotion.push_back(std::to_string(viewId) + ":" + std::to_string(bytes.size()));
  hub_.Broadcast(actor_, false, [a = actor_, viewId, bytes](net::RoomEvents& e) { e.OnMotion(a, viewId, bytes); });
}

RoomPeerEngine StartRoomPeer(FakeRoomHub& hub, const std::filesystem::path& content) {
  RoomPeerEngine p;
  p.engine = std::make_unique<Engine>(EngineConfig{content, Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypesForTests(p.engine->types());
  auto link = hub.NewPeer();
  // The raw pointer is taken before ownership moves into the RoomScene, and is valid only while
  // that peer lives.
  p.link = link.get();
  p.room = p.engine->AddSystem(std::make_unique<RoomScene>(*p.engine, std::move(link)));
  return p;
}

}  // namespace flipstick::testing
