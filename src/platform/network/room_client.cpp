/*
 * Drives one ENet host through connecting, the handshake, room membership and the traffic of each
 * frame, as a state machine on state_. Room requests check the state, move to a waiting one and
 * queue a packet; answers come back through Service, HandlePacket and Handle, which update room_
 * and call the listener. While regions are being tried regions_ is filled and server_ is null;
 * choosing one swaps that round, and Service relies on it to know the phase. Service has to be
 * called every frame, because answers, timeouts and motion are handled nowhere else.
 */
#include "platform/network/room_client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <enet/enet.h>

#include "platform/log/log.h"
#include "platform/network/local_service_host.h"
#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"

namespace flipstick::net {

namespace {

constexpr uint32_t kClientLeaving = 1;  // disconnect data: the player left on purpose

// Seconds on the steady clock, so a change of the system time cannot move a deadline. Its zero
// point is arbitrary: compare or subtract values, nothing more.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ParseAddress(const std::string& text, ENetAddress& address) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  unsigned long port = 0;
  // stoul throws when there are no digits or the number overflows; both count as a bad address.
  try {
    size_t used = 0;
    port = std::stoul(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1 || port == 0 || port > 65535) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (enet_address_set_host(&address, text.substr(0, colon).c_str()) != 0) return false;
  address.port = static_cast<uint16_t>(port);
  return true;
}

// Newer than `last` in sequence space, so the counter may wrap.
bool Newer(uint32_t sequence, uint32_t last) { return static_cast<int32_t>(sequence - last) > 0; }

std::string LoopbackDefault(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace

RoomClient::RoomClient(OnlineSettings settings) : settings_(std::move(settings)), events_(&noEvents_) {
  // A function-local static runs once per process, however many clients are made.
  static const bool enetReady = enet_initialize() == 0;
  if (!enetReady) log::Error("room client: ENet could not be initialised");
}

// No Service call follows, so the goodbye is sent at once, without waiting for an acknowledgement.
// localHost_ is a member and is destroyed after this body, so a service hosted here is still
// running when the goodbye goes out.
RoomClient::~RoomClient() {
  if (server_) {
    enet_peer_disconnect_now(server_, kClientLeaving);
    enet_host_flush(host_);
  }
  CloseHost();
}

// Destroying the host frees its peers, so each pointer to one is dropped with it. The state is
// left alone; callers set it.
void RoomClient::CloseHost() {
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
  server_ = nullptr;
  regions_.clear();
}

bool RoomClient::connected() const {
  switch (state_) {
    case ConnectionState::ConnectedToServer:
    case ConnectionState::JoiningRoom:
    case ConnectionState::CreatingRoom:
    case ConnectionState::Joined:
    case ConnectionState::LeavingRoom: return true;
    default: return false;
  }
}

// ENet's own running estimate in milliseconds, 0 while no server is chosen.
int RoomClient::roundTripMs() const { return server_ ? static_cast<int>(server_->roundTripTime) : 0; }

// ---------------------------------------------------------------- connecting

void RoomClient::ConnectToBestRegion(const std::string& gameVersion) {
  if (state_ != ConnectionState::Disconnected) return;
  gameVersion_ = gameVersion;
  usingLocalDefault_ = settings_.servers.empty();
  // Allows one hosting attempt per connect; ChooseRegion sets the flag when it uses it.
  triedHosting_ = false;
  StartConnecting(usingLocalDefault_ ? std::vector<std::string>{LoopbackDefault(settings_.port)} : settings_.servers);
}

// Replaces the current host with one that tries all the addresses at once. Returning false means
// FailConnect has already run and told the listener, so callers need not report it again.
bool RoomClient::StartConnecting(const std::vector<std::string>& addresses) {
  CloseHost();
  // A null address makes a client host that accepts no incoming connections, with one peer slot
  // per address and no bandwidth limit.
  host_ = enet_host_create(nullptr, addresses.size(), kChannelCount, 0, 0);
  if (!host_) {
    FailConnect("ClientSocketFailed");
    return false;
  }
  const double now = Now();
  for (const std::string& text : addresses) {
    ENetAddress address{};
    if (!ParseAddress(text, address)) {
      log::Warning("room client: not a host:port address: ", text);
      continue;
    }
    // This just starts the attempt; the answer arrives later as a connect event in Service.
    ENetPeer* peer = enet_host_connect(host_, &address, kChannelCount, 0);
    if (!peer) continue;
    const uint32_t timeoutMs = static_cast<uint32_t>(settings_.disconnectTimeout * 1000.0f);
    // Minimum and maximum are equal, so the drop comes after the same silence whatever the round
    // trip: 5.0 seconds gives 5000 ms. The first 0 keeps ENet's default limit.
    enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
    regions_.push_back({text, peer, now, -1});
  }
  if (regions_.empty()) {
    FailConnect("NoValidServer");
    return false;
  }
  connectDeadline_ = now + settings_.connectTimeout;
  // A single address is not shown as pinging, but still goes through ChooseRegion once it answers
  // or the time runs out.
  state_ = regions_.size() > 1 ? ConnectionState::PingingRegions : ConnectionState::ConnectingToServer;
  return true;
}

// Every region has answered, or the time is up: play on the nearest, hang up the others.
void RoomClient::ChooseRegion() {
  // The shortest answer time wins, and the earlier entry wins a tie. With times 0.042, 0.018 and
  // -1 the second is taken, as -1 means no answer.
  Region* best = nullptr;
  for (Region& region : regions_)
    if (region.answeredAfter >= 0 && (!best || region.answeredAfter < best->answeredAfter)) best = &region;
  if (!best && handingOver_ && !returning_) {
    // The node a handover named does not answer (it died a moment ago): back to the first.
    log::Info("room client: ", handOver_.address, " does not answer, back to ", handOverFrom_);
    // handingOver_ stays set, so the Welcome from the first node still leads to
    // AskWhereHandedOver. returning_ stops a second turn back: if the first node is silent too,
    // connecting fails.
    returning_ = true;
    StartConnecting({handOverFrom_});
    return;
  }
  if (!best) {
    if (usingLocalDefault_ && !triedHosting_) {
      // Nothing on the loopback default: this game becomes the service for this machine. If
      // another game bound the port a moment ago, connecting again finds it.
      triedHosting_ = true;
      state_ = ConnectionState::StartingLocalService;
      std::string error;
      localHost_ = LocalServiceHost::Start(settings_.port, error);
      if (!localHost_) log::Info("room client: not hosting (", error, "), connecting again");
      // Starts a new round with a new deadline, whether hosting worked or not. If this one fails
      // as well, triedHosting_ leads to ServerUnreachable.
      StartConnecting({LoopbackDefault(settings_.port)});
      return;
    }
    return FailConnect("ServerUnreachable");
  }
  // A reset drops the other peers without a disconnect event, so Service hears no more of them.
  for (Region& region : regions_)
    if (&region != best && region.peer) enet_peer_reset(region.peer);
  server_ = best->peer;
  serverAddress_ = best->address;
  // best points into this list, so its peer and address are copied out first. The empty list also
  // tells Service that choosing is over.
  regions_.clear();
  state_ = ConnectionState::Authenticating;
  Send(Hello{kProtocolVersion, gameVersion_}, kReliableChannel);
  // Every node is told the groups, the one a handover leads to as well; the service reads
  // them in order, so they hold before any join.
  if (interestGroups_ != std::bitset<kInterestGroups>(1)) Send(net::SetInterestGroups{{}, GroupList(interestGroups_)}, kReliableChannel);
}

// Lists the set bits in rising order: bits 0 and 5 give {0, 5}.
std::vector<uint8_t> RoomClient::GroupList(const std::bitset<kInterestGroups>& groups) {
  std::vector<uint8_t> list;
  for (size_t g = 0; g < groups.size(); ++g)
    if (groups[g]) list.push_back(static_cast<uint8_t>(g));
  return list;
}

// Removals come first, so a group named in both lists ends up subscribed. Group 0 is skipped in
// the local set and stays on.
void RoomClient::SetInterestGroups(const std::vector<uint8_t>& unsubscribe, const std::vector<uint8_t>& subscribe) {
  for (uint8_t g : unsubscribe)
    if (g != 0) interestGroups_.reset(g);
  for (uint8_t g : subscribe) interestGroups_.set(g);
  // Before the Hello went out, the connect sends the whole set after it.
  if (server_ && (state_ == ConnectionState::Authenticating || connected())) Send(net::SetInterestGroups{unsubscribe, subscribe}, kReliableChannel);
}

// Ends an attempt that never reached the connected state. The state is Disconnected before the
// event, so a listener can call ConnectToBestRegion from inside it.
void RoomClient::FailConnect(const char* cause) {
  CloseHost();
  handingOver_ = returning_ = false;
  handOvers_ = 0;
  ResetRoom();
  state_ = ConnectionState::Disconnected;
  // The game writes the error line with the cause; this one is for the developer's log.
  log::Info("room client: connecting failed (", cause, ")");
  events_->OnConnectFailed(cause);
}

// The counterpart of FailConnect for an established connection: it also drops unsent motion and
// reports OnDisconnected.
void RoomClient::LoseConnection(const char* cause) {
  CloseHost();
  handingOver_ = returning_ = false;
  handOvers_ = 0;
  ResetRoom();
  state_ = ConnectionState::Disconnected;
  pendingMotion_.clear();
  log::Info("room client: disconnected (", cause, ")");
  events_->OnDisconnected(cause);
}

// The room lives on another node (or a new room is to be made there): move there and join it
// (or create it), as one join to the game: no second OnConnectedToServer, only the answer.
void RoomClient::HandOver(const Redirect& redirect) {
  constexpr int kMaxHandOvers = 3;
  // Three moves in a row are followed and the fourth is refused. The client then stays connected
  // to the node it is on.
  if (++handOvers_ > kMaxHandOvers) {
    // Read before the next line overwrites the state, since it decides which failure event fits.
    const bool creating = state_ == ConnectionState::CreatingRoom;
    state_ = ConnectionState::ConnectedToServer;
    handOvers_ = 0;
    if (creating) events_->OnCreateRoomFailed(Reason::ServerFull, "handed over too many times");
    else if (joiningAtRandom_) events_->OnJoinRandomFailed(Reason::NoMatch);
    else events_->OnJoinRoomFailed(Reason::RoomNotFound, "handed over too many times");
    return;
  }
  log::Info("room client: room ", redirect.room.empty() ? "to make" : redirect.room, " is on ", redirect.address,
            ", moving there");
  handingOver_ = true;
  returning_ = false;
  handOver_ = redirect;
  // Saved now because ChooseRegion overwrites serverAddress_ when the next node answers.
  handOverFrom_ = serverAddress_;
  enet_peer_disconnect_now(server_, kClientLeaving);
  server_ = nullptr;
  // Keeps a failed move from ending in hosting a service on this machine.
  usingLocalDefault_ = false;
  StartConnecting({redirect.address});
}

// Welcomed where a handover led: ask there what the first node could not give. Back on the
// first node (the other did not answer), a new room is made here after all, and a join
// answers "no match".
void RoomClient::AskWhereHandedOver() {
  handingOver_ = false;
  if (handOver_.room.empty()) {
    state_ = ConnectionState::CreatingRoom;
    net::CreateRoom create = lastCreate_;
    // The flag is set on a copy; lastCreate_ keeps the request as the game made it, for another
    // handover.
    create.placed = true;
    Send(create, kReliableChannel);
  } else if (returning_) {
    state_ = ConnectionState::ConnectedToServer;
    handOvers_ = 0;
    if (joiningAtRandom_) events_->OnJoinRandomFailed(Reason::NoMatch);
    else events_->OnJoinRoomFailed(Reason::RoomNotFound, "the room's node does not answer");
  } else {
    state_ = ConnectionState::JoiningRoom;
    // The ticket from the redirect is handed back to the node it named.
    Send(net::JoinRoom{handOver_.room, handOver_.ticket}, kReliableChannel);
  }
  returning_ = false;
}

// While still connecting this ends at once and raises no event. With a server chosen it ends
// later, through ENet's disconnect event, so Service must go on being called until OnDisconnected.
void RoomClient::Disconnect() {
  handingOver_ = returning_ = false;
  if (!server_ && regions_.empty()) return;
  if (!server_) {  // still connecting: nothing to say goodbye to
    CloseHost();
    state_ = ConnectionState::Disconnected;
    return;
  }
  FlushMotion();
  enet_peer_disconnect(server_, kClientLeaving);
  state_ = ConnectionState::Disconnecting;
}

// ---------------------------------------------------------------- the frame's work

void RoomClient::Service() {
  if (!host_) return;
  const double now = Now();
  ENetEvent event;
  // Bounded, so a flood of traffic cannot hold the frame.
  for (int handled = 0; host_ && handled < 10000; ++handled) {
    // A timeout of 0 polls without waiting. The loop tests host_ again each round because handling
    // an event can close the host or replace it.
    if (enet_host_service(host_, &event, 0) <= 0) break;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        for (Region& region : regions_)
          if (region.peer == event.peer) region.answeredAfter = Now() - region.startedAt;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (event.peer == server_)
          HandlePacket(std::string_view(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
        // A received packet belongs to the receiver and HandlePacket just gets a view of it, so it
        // is freed after the handling, even if that replaced the host.
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer == server_) {
          // Read before LoseConnection resets the state; it tells the player's own goodbye from a
          // loss.
          const bool asked = state_ == ConnectionState::Disconnecting;
          const auto reason = static_cast<Reason>(event.data);
          LoseConnection(asked                                  ? "DisconnectByClient"
                         : reason == Reason::None               ? "ConnectionLost"
                                                                : ReasonName(reason));
          return;
        }
        // A region that hangs up before the choice gets a null peer, which counts as heard below,
        // so nobody waits for it.
        for (Region& region : regions_)
          if (region.peer == event.peer) region.peer = nullptr;
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  if (!host_) return;

  if (!regions_.empty()) {
    const bool allHeard = std::all_of(regions_.begin(), regions_.end(),
                                      [](const Region& r) { return r.answeredAfter >= 0 || !r.peer; });
    // With three regions, two answering within 0.05 seconds and one silent, the choice waits for
    // the deadline, 3 seconds by default; if all three answer it is made at once.
    if (allHeard || now >= connectDeadline_) ChooseRegion();
    return;
  }
  if (inRoom() && now >= nextSerialize_) {
    // Counted from now, not from the missed due time, so a long frame causes one call and no
    // burst. A rate of 10 gives 0.1 seconds.
    nextSerialize_ = now + 1.0 / serializationRate_;
    // The game calls WriteMotion from this event, filling the list that FlushMotion then sends.
    events_->OnSerialize();
    FlushMotion();
  }
  if (now >= nextSend_) {
    nextSend_ = now + 1.0 / sendRate_;
    if (host_) enet_host_flush(host_);
  }
}

// The lower bound keeps the division in Service away from zero: 0 becomes 1, and 5000 becomes
// 1000.
void RoomClient::SetSendRate(int perSecond) { sendRate_ = std::clamp(perSecond, 1, 1000); }
void RoomClient::SetSerializationRate(int perSecond) { serializationRate_ = std::clamp(perSecond, 1, 1000); }

// True means the packet was queued, not that it arrived.
bool RoomClient::Send(const ClientPacket& packet, uint8_t channel) {
  if (!server_) return false;
  const std::string bytes = Encode(packet);
  // ENet copies the bytes, so the local string may go. Flag 0 means unreliable but sequenced:
  // packets can be lost, and late ones are dropped.
  ENetPacket* out = enet_packet_create(bytes.data(), bytes.size(), channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes the packet over when the send succeeds; after a failure it is still ours to free.
  if (enet_peer_send(server_, channel, out) != 0) {
    enet_packet_destroy(out);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- rooms

bool RoomClient::CreateRoom(const RoomOptions& options) {
  if (state_ != ConnectionState::ConnectedToServer || options.maxPlayers == 0) return false;
  state_ = ConnectionState::CreatingRoom;
  // Kept because a handover may have to make the same request on another node.
  lastCreate_ = net::CreateRoom{options.name, options.maxPlayers, options.properties, options.lobbyProperties,
                                options.open, options.visible, false};
  return Send(lastCreate_, kReliableChannel);
}

bool RoomClient::JoinRoom(const std::string& name) {
  if (state_ != ConnectionState::ConnectedToServer) return false;
  state_ = ConnectionState::JoiningRoom;
  joiningAtRandom_ = false;
  return Send(net::JoinRoom{name, ""}, kReliableChannel);
}

bool RoomClient::JoinRandomRoom(const Properties& expected, uint8_t expectedMaxPlayers, MatchingMode mode) {
  if (state_ != ConnectionState::ConnectedToServer) return false;
  state_ = ConnectionState::JoiningRoom;
  // Both kinds of join wait in JoiningRoom, so this flag picks the failure event later.
  joiningAtRandom_ = true;
  return Send(net::JoinRandomRoom{expected, expectedMaxPlayers, mode}, kReliableChannel);
}

bool RoomClient::LeaveRoom() {
  if (!inRoom()) return false;
  // Sends what was written for this room and empties the list, so no record is carried into the
  // next room.
  FlushMotion();
  state_ = ConnectionState::LeavingRoom;
  return Send(net::LeaveRoom{}, kReliableChannel);
}

bool RoomClient::SetRoomProperties(const Properties& changes) {
  if (!inRoom()) return false;
  // Merged by name before the server answers: {map: a, mode: b} with {mode: c} reads {map: a,
  // mode: c} at once. A later RoomPropertiesChanged replaces the whole set.
  for (const auto& [name, value] : changes) room_.properties[name] = value;
  return Send(net::SetRoomProperties{changes, std::nullopt, std::nullopt}, kReliableChannel);
}

bool RoomClient::SetRoomOpen(bool open) {
  if (!inRoom()) return false;
  room_.open = open;
  // The nullopt leaves visibility out of the change, and the empty list names no property.
  return Send(net::SetRoomProperties{{}, open, std::nullopt}, kReliableChannel);
}

bool RoomClient::SetRoomVisible(bool visible) {
  if (!inRoom()) return false;
  room_.visible = visible;
  return Send(net::SetRoomProperties{{}, std::nullopt, visible}, kReliableChannel);
}

// ---------------------------------------------------------------- objects and messages

bool RoomClient::SendRoomMessage(int32_t viewId, const std::string& name, std::vector<Value> arguments,
                                 MessageTarget target) {
  if (!inRoom()) return false;
  // Scene views have no entry in room_.objects, so their range is enough; other ids must belong to
  // a live object.
  const bool sceneView = viewId > 0 && viewId < kViewsPerActor;
  if (!sceneView && !room_.objects.count(viewId)) return false;
  if (name.empty() || name.size() > kMaxStringBytes || arguments.size() > kMaxArguments) return false;
  for (const Value& v : arguments)
    if (const auto* s = std::get_if<std::string>(&v); s && s->size() > kMaxStringBytes) return false;
  // The packet copies the arguments, so they can be moved into the local event afterwards. If the
  // send fails, the local handler does not run either.
  if (!Send(SendMessage{viewId, name, arguments, target == MessageTarget::AllBuffered}, kReliableChannel)) return false;
  // The sender's own handler runs now, inside the send.
  events_->OnRoomMessage(RoomMessage{room_.actor, viewId, name, std::move(arguments)});
  return true;
}

std::optional<NetworkObjectInfo> RoomClient::Instantiate(const std::string& templatePath, const Vector3& position,
                                                         const Quaternion& rotation, uint8_t group, bool roomOwned) {
  if (!inRoom() || templatePath.empty() || templatePath.size() > kMaxStringBytes) return std::nullopt;
  if (roomOwned && !isMasterClient()) return std::nullopt;
  // Each actor numbers from its own block, so two clients cannot pick the same id. With 100000
  // views per actor, actor 3 has first = 300000 and gives out 300001 to 399999.
  const int32_t first = room_.actor * kViewsPerActor;
  // A fresh room starts nextView at 0, which this lifts to the start of the block.
  if (room_.nextView < first) room_.nextView = first;
  // The next id of this actor's range that no live object holds.
  int32_t viewId = 0;
  // Looks at each id of the block at most once, going from its last id back to first + 1. Going on
  // from the last id given delays the reuse of freed ones.
  for (int32_t tries = 0; tries < kViewsPerActor - 1 && viewId == 0; ++tries) {
    room_.nextView = room_.nextView + 1 >= first + kViewsPerActor ? first + 1 : room_.nextView + 1;
    if (!room_.objects.count(room_.nextView)) viewId = room_.nextView;
  }
  // The whole block is held by live objects.
  if (viewId == 0) return std::nullopt;

  // Owner 0 marks a room-owned object, which Controls gives to whoever is master; the creator
  // stays on record either way.
  NetworkObjectInfo info{viewId, roomOwned ? 0 : room_.actor, room_.actor, templatePath, position, rotation, group, true};
  if (!Send(net::Instantiate{viewId, templatePath, position, rotation, group, roomOwned}, kReliableChannel))
    return std::nullopt;
  // Stored before the event, so FindObject and Controls already work inside OnInstantiate.
  room_.objects[viewId] = info;
  events_->OnInstantiate(info);
  return info;
}

bool RoomClient::Destroy(int32_t viewId) {
  // The master passes Controls for scene views too, but they are not in the object list, so they
  // cannot be destroyed here.
  if (!inRoom() || !Controls(viewId) || !room_.objects.count(viewId)) return false;
  if (!Send(net::Destroy{viewId}, kReliableChannel)) return false;
  room_.objects.erase(viewId);
  events_->OnDestroy(viewId);
  return true;
}

// The pointer holds until that object is removed or the room is reset, so don't keep it across
// calls.
const NetworkObjectInfo* RoomClient::FindObject(int32_t viewId) const {
  const auto found = room_.objects.find(viewId);
  return found == room_.objects.end() ? nullptr : &found->second;
}

bool RoomClient::Controls(int32_t viewId) const {
  if (!inRoom()) return false;
  if (viewId > 0 && viewId < kViewsPerActor) return isMasterClient();  // scene views belong to the room
  const NetworkObjectInfo* object = FindObject(viewId);
  return object && (object->owner == room_.actor || (object->owner == 0 && isMasterClient()));
}

// Records for objects this client does not control, and for scene views, are dropped silently.
void RoomClient::WriteMotion(int32_t viewId, std::string bytes) {
  if (!Controls(viewId) || viewId < kViewsPerActor) return;
  pendingMotion_.push_back({viewId, std::move(bytes)});
}

void RoomClient::FlushMotion() {
  // As many packets as the records need, each under the packet limit.
  size_t next = 0;
  while (next < pendingMotion_.size()) {
    // A number is used up even if no packet goes out; receivers compare for newer, so gaps do no
    // harm.
    Motion motion{++motionSequence_, {}};
    size_t bytes = 16;
    // The budget starts at 16 and each record adds its size plus 12: records of 100 and 50 bytes
    // make 16 + 112 + 62 = 190. The record that would pass the limit opens the next packet.
    while (next < pendingMotion_.size() && motion.records.size() < kMaxMotionRecords &&
           bytes + pendingMotion_[next].bytes.size() + 12 <= kMaxPacketBytes) {
      bytes += pendingMotion_[next].bytes.size() + 12;
      motion.records.push_back(std::move(pendingMotion_[next++]));
    }
    if (motion.records.empty()) ++next;  // a record too big for any packet
    else Send(motion, kMotionChannel);
  }
  pendingMotion_.clear();
}

// ---------------------------------------------------------------- what the server says

void RoomClient::HandlePacket(std::string_view bytes) {
  ServerPacket packet;
  std::string error;
  // A packet that does not decode is dropped, and the connection goes on.
  if (!Decode(bytes, packet, error)) {
    log::Warning("room client: unreadable packet from the server (", error, ")");
    return;
  }
  Handle(packet);
}

void RoomClient::Handle(const ServerPacket& packet) {
  std::visit(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Welcome>) {
          // A Welcome counts once, as the answer to Hello; a repeated one changes nothing.
          if (state_ != ConnectionState::Authenticating) return;
          log::Info("room client: connected to ", serverAddress_, " (node ", p.node, ")");
          if (handingOver_) return AskWhereHandedOver();  // the join that sent us here goes on
          state_ = ConnectionState::ConnectedToServer;
          events_->OnConnectedToServer();
        } else if constexpr (std::is_same_v<T, Refused>) {
          // The server drops this client right after; no need to wait for the transport.
          log::Warning("room client: refused by the server: ", p.detail);
          const bool handshake = state_ == ConnectionState::Authenticating;
          // The reset raises no disconnect event, so the refusal is reported once.
          enet_peer_reset(server_);
          server_ = nullptr;
          if (handshake) FailConnect(ReasonName(p.reason));
          else LoseConnection(ReasonName(p.reason));
        } else if constexpr (std::is_same_v<T, Joined>) {
          // Starts from an empty room, so no object, actor or motion sequence of an earlier one
          // remains.
          ResetRoom();
          room_.name = p.room;
          room_.maxPlayers = p.maxPlayers;
          room_.open = p.open;
          room_.visible = p.visible;
          room_.properties = p.properties;
          room_.lobbyProperties = p.lobbyProperties;
          room_.actors.insert(p.actors.begin(), p.actors.end());
          room_.actor = p.actor;
          room_.master = p.master;
          // Set before the events, so the listener can already instantiate or send messages inside
          // them. For a new room OnCreatedRoom comes before OnJoinedRoom.
          state_ = ConnectionState::Joined;
          handOvers_ = 0;
          nextSerialize_ = Now();
          if (p.created) events_->OnCreatedRoom();
          events_->OnJoinedRoom();
        } else if constexpr (std::is_same_v<T, Failed>) {
          switch (p.operation) {
            case PacketType::JoinRandomRoom:
              // Taken back just when a join is still pending, so an answer that comes late does
              // not disturb another state.
              if (state_ == ConnectionState::JoiningRoom) state_ = ConnectionState::ConnectedToServer;
              events_->OnJoinRandomFailed(p.reason);
              break;
            case PacketType::JoinRoom:
              if (state_ == ConnectionState::JoiningRoom) state_ = ConnectionState::ConnectedToServer;
              handOvers_ = 0;
              // The room a join-random was sent to filled up or closed meanwhile: no match.
              if (joiningAtRandom_) events_->OnJoinRandomFailed(Reason::NoMatch);
              else events_->OnJoinRoomFailed(p.reason, p.detail);
              break;
            case PacketType::CreateRoom:
              if (state_ == ConnectionState::CreatingRoom) state_ = ConnectionState::ConnectedToServer;
              events_->OnCreateRoomFailed(p.reason, p.detail);
              break;
            default:
              // Instantiate added the object before the server agreed; a refusal takes it out
              // again and tells the game.
              if (p.operation == PacketType::Instantiate && room_.objects.erase(p.viewId)) events_->OnDestroy(p.viewId);
              log::Warning("room client: ", ReasonName(p.reason), ": ", p.detail);
              events_->OnOperationRefused(p.operation, p.reason, p.viewId);
          }
        } else if constexpr (std::is_same_v<T, ActorJoined>) {
          room_.actors.insert(p.actor);
          events_->OnPlayerEntered(p.actor);
        } else if constexpr (std::is_same_v<T, ActorLeft>) {
          room_.actors.erase(p.actor);
          // Forgets the sequence too, so a later sender with this number is not measured against
          // the old one.
          room_.lastMotion.erase(p.actor);
          events_->OnPlayerLeft(p.actor);
        } else if constexpr (std::is_same_v<T, MasterChanged>) {
          room_.master = p.actor;
          events_->OnMasterClientSwitched(p.actor);
        } else if constexpr (std::is_same_v<T, RoomPropertiesChanged>) {
          room_.properties = p.properties;
          room_.open = p.open;
          room_.visible = p.visible;
          events_->OnRoomPropertiesChanged();
        } else if constexpr (std::is_same_v<T, Instantiated>) {
          if (!inRoom()) return;
          NetworkObjectInfo info{p.viewId, p.owner, p.creator, p.templatePath, p.position, p.rotation, p.group, false};
          room_.objects[p.viewId] = info;
          events_->OnInstantiate(info);
        } else if constexpr (std::is_same_v<T, Destroyed>) {
          // An id that is already gone erases nothing, so OnDestroy is not raised twice.
          if (room_.objects.erase(p.viewId)) events_->OnDestroy(p.viewId);
        } else if constexpr (std::is_same_v<T, Message>) {
          if (!inRoom()) return;
          events_->OnRoomMessage(RoomMessage{p.sender, p.viewId, p.name, p.arguments});
        } else if constexpr (std::is_same_v<T, MotionRelay>) {
          if (!inRoom()) return;
          // A sender's first packet is accepted whatever its number. After that, 7 following 9
          // gives -2 and is dropped, while 1 following 4294967295 gives 2 and counts as newer.
          auto [last, fresh] = room_.lastMotion.try_emplace(p.sender, p.sequence);
          if (!fresh && !Newer(p.sequence, last->second)) return;  // late: a newer record was applied
          last->second = p.sequence;
          // Motion travels apart from the reliable packets, so a record can arrive before its
          // object exists or after it is gone; such records are skipped.
          for (const MotionRecord& record : p.records)
            if (room_.objects.count(record.viewId)) events_->OnMotion(p.sender, record.viewId, record.bytes);
        } else if constexpr (std::is_same_v<T, Redirect>) {
          // Followed just while a create or join waits for its answer, because HandOver repeats
          // that request.
          if (state_ == ConnectionState::JoiningRoom || state_ == ConnectionState::CreatingRoom) HandOver(p);
        } else if constexpr (std::is_same_v<T, Left>) {
          ResetRoom();
          // Set before the event, so the listener can join or create another room from inside
          // OnLeftRoom.
          state_ = ConnectionState::ConnectedToServer;
          events_->OnLeftRoom();
        }
      },
      packet);
}

}  // namespace flipstick::net
