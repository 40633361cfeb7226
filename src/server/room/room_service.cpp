/*
 * Runs one node's room protocol as a state machine driven by transport events. Each incoming
 * packet passes the peer's rate window, decoding and a channel check, then goes to a handler that
 * changes the peer and its Room and queues replies in outgoing_. Peers to cut off are queued in
 * drops_, so nothing here touches a socket. A peer must say Hello before anything else, and holds
 * at most one room. Wherever a peer is erased from peers_, Leave runs first, so the ids a room
 * lists can be looked up in peers_. Changes to a room's listing go to the shared directory, which
 * also decides when a client is redirected elsewhere.
 */
#include "server/room/room_service.h"

#include <algorithm>
#include <sstream>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"

namespace flipstick::server {

using net::PacketType;
using net::Reason;

namespace {

// Streams the parts into one string. The stream is local, so a manipulator such as std::hex
// affects only the parts after it in the same call. A uint8_t would print as a character, which is
// why callers wrap such values in int().
template <class... Parts> std::string Line(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Names and versions come from clients: shown in the log with anything unprintable escaped,
// so no client can forge or break log lines.
std::string Printable(std::string_view text) {
  // The backslash is escaped too, so a client that types the four characters \x0a shows up as
  // \x5cx0a and can't be confused with a real line feed, which shows as \x0a. Going through
  // unsigned char keeps bytes from 0x80 up from becoming negative, which would break both the
  // range test and the index into kHex.
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace

// The directory is kept by reference and must outlive the service. The log function is called
// without a test, so it must not be empty. With the default empty address, the rooms published
// here carry an empty node too, so they still compare equal to address_ and count as local.
RoomService::RoomService(std::string node, RoomDirectory& directory, ServiceLimits limits, Log log, std::string address)
    : node_(std::move(node)), address_(std::move(address)), directory_(directory), limits_(limits), log_(std::move(log)) {}

// The pointer is borrowed: it stays valid only until the room closes, which happens when its last
// actor leaves.
const Room* RoomService::FindRoom(const std::string& name) const {
  const auto found = rooms_.find(name);
  return found == rooms_.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------- transport events

void RoomService::Connected(PeerId id, std::string address, double now) {
  Peer& peer = peers_[id];
  peer.address = std::move(address);
  peer.connectedAt = now;
  peer.windowStart = now;
  awaitingHello_.push_back(id);
  log_(Line("peer ", peer.address, " connected"));
}

// Ends a peer whose connection is gone. No entry goes into drops_, since the transport already
// knows.
void RoomService::Disconnected(PeerId id, std::string_view why) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;  // already dropped by a rule
  Leave(found->second, why);
  log_(Line("peer ", found->second.address, " disconnected: ", why));
  peers_.erase(found);
}

void RoomService::Received(PeerId id, uint8_t channel, std::string_view bytes, double now) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;  // dropped earlier; its last packets still drain
  Peer& peer = found->second;
  ++counters_.packetsIn;
  counters_.bytesIn += bytes.size();

  // The window is fixed and restarts at the first packet that comes a second or more after its
  // start. With a window begun at 10.0, a packet at 10.9 adds to the old counts and one at 11.3
  // begins a new window at 11.3. Counting comes before decoding, so malformed packets use up the
  // allowance as well.
  if (now - peer.windowStart >= 1.0) {
    peer.windowStart = now;
    peer.windowPackets = 0;
    peer.windowBytes = 0;
  }
  ++peer.windowPackets;
  peer.windowBytes += static_cast<uint32_t>(bytes.size());
  // The limit itself is still allowed: at the default of 500 the 501st packet in a window drops
  // the peer. Drop erases the Peer that `peer` refers to, so each of these branches has to return
  // at once.
  if (peer.windowPackets > limits_.packetsPerSecond)
    return Drop(id, Reason::RateLimited, Line("more than ", limits_.packetsPerSecond, " packets in one second"));
  if (peer.windowBytes > limits_.bytesPerSecond)
    return Drop(id, Reason::RateLimited, Line("more than ", limits_.bytesPerSecond, " bytes in one second"));

  net::ClientPacket packet;
  std::string error;
  if (!net::Decode(bytes, packet, error)) return Drop(id, Reason::Malformed, error);
  const bool motion = std::holds_alternative<net::Motion>(packet);
  // The second test is true on a mismatch in either direction: motion sent on another channel, or
  // any other packet sent on the motion channel.
  if (channel >= net::kChannelCount || (channel == net::kMotionChannel) != motion)
    return Drop(id, Reason::Malformed, Line("packet on the wrong channel ", int(channel)));
  Handle(id, peer, packet);
}

// Finds peers whose handshake is overdue. Ids of peers that were welcomed or are already gone stay
// in awaitingHello_ until this pass clears them out. With the default 5 seconds, a peer connected
// at 10.0 is kept at 15.0 and dropped by the first tick after that.
void RoomService::Tick(double now) {
  std::vector<PeerId> late;
  std::erase_if(awaitingHello_, [&](PeerId id) {
    const auto found = peers_.find(id);
    if (found == peers_.end() || found->second.welcomed) return true;
    if (now - found->second.connectedAt <= limits_.handshakeSeconds) return false;
    late.push_back(id);
    return true;
  });
  // Dropping waits until the filtering is done, so peers_ does not change while the predicate is
  // looking things up in it.
  for (PeerId id : late) Drop(id, Reason::HandshakeMissing, "no Hello in time");
}

void RoomService::ShutDown() {
  // The ids are copied first because the loop below erases from peers_, which would invalidate an
  // iterator over it.
  std::vector<PeerId> all;
  for (const auto& [id, peer] : peers_) all.push_back(id);
  for (PeerId id : all) {
    // This does the work of Drop by hand: Drop sends the peer nothing, while here it must get a
    // Refused, and a shutdown is not counted in counters_.drops.
    Send(id, net::Refused{Reason::ShuttingDown, "the server is shutting down"});
    drops_.push_back({id, Reason::ShuttingDown});
    Peer& peer = peers_[id];
    Leave(peer, "server shutting down");
    peers_.erase(id);
  }
}

// ---------------------------------------------------------------- dispatch

void RoomService::Handle(PeerId id, Peer& peer, net::ClientPacket& packet) {
  // Until the welcome only Hello is accepted, so the handlers below can rely on gameVersion and
  // protocol being set.
  if (!peer.welcomed) {
    if (const auto* hello = std::get_if<net::Hello>(&packet)) return OnHello(id, peer, *hello);
    return Drop(id, Reason::HandshakeMissing, "first packet is not Hello");
  }
  std::visit(
      [&](auto& p) {
        using T = std::decay_t<decltype(p)>;
        // The branches are picked by type at compile time and there is no final else: a packet
        // type added to the variant without a branch here would compile and be ignored. A handler
        // may have dropped the peer, so `peer` must not be used after the visit.
        if constexpr (std::is_same_v<T, net::Hello>) Drop(id, Reason::Malformed, "second Hello");
        else if constexpr (std::is_same_v<T, net::CreateRoom>) OnCreate(id, peer, p);
        else if constexpr (std::is_same_v<T, net::JoinRoom>) OnJoin(id, peer, p);
        else if constexpr (std::is_same_v<T, net::JoinRandomRoom>) OnJoinRandom(id, peer, p);
        else if constexpr (std::is_same_v<T, net::LeaveRoom>) {
          if (!peer.room) return Fail(id, PacketType::LeaveRoom, Reason::NotInRoom, "not in a room");
          Leave(peer, "left");
          Send(id, net::Left{});
        } else if constexpr (std::is_same_v<T, net::SetRoomProperties>) {
          if (!peer.room) return Fail(id, PacketType::SetRoomProperties, Reason::NotInRoom, "not in a room");
          OnSetProperties(id, peer, p);
        } else if constexpr (std::is_same_v<T, net::SendMessage>) OnMessage(id, peer, p);
        else if constexpr (std::is_same_v<T, net::Instantiate>) OnInstantiate(id, peer, p);
        else if constexpr (std::is_same_v<T, net::Destroy>) OnDestroy(id, peer, p);
        else if constexpr (std::is_same_v<T, net::Motion>) OnMotion(peer, p);
        else if constexpr (std::is_same_v<T, net::SetInterestGroups>) OnSetInterestGroups(id, peer, p);
      },
      packet);
}

// Both ends of the protocol range are accepted. A version outside it gets a Refused that names the
// range, sent before the peer is erased; an empty game version goes through Drop, which sends no
// explanation.
void RoomService::OnHello(PeerId id, Peer& peer, const net::Hello& hello) {
  if (hello.protocol < net::kOldestProtocolVersion || hello.protocol > net::kProtocolVersion) {
    Send(id, net::Refused{Reason::ProtocolMismatch, Line("this server speaks room protocol ", net::kOldestProtocolVersion,
                                                         " to ", net::kProtocolVersion, ", the client ", hello.protocol)});
    drops_.push_back({id, Reason::ProtocolMismatch});
    log_(Line("peer ", peer.address, " refused: protocol ", hello.protocol));
    Leave(peer, "refused");
    peers_.erase(id);
    return;
  }
  if (hello.gameVersion.empty()) return Drop(id, Reason::Malformed, "empty game version");
  peer.welcomed = true;
  peer.gameVersion = hello.gameVersion;
  peer.protocol = hello.protocol;
  // Before protocol 3 groups did not filter: such clients keep receiving every group.
  if (hello.protocol < 3) peer.groups.set();
  // The reply repeats the client's own protocol number, not the newest one this server speaks.
  Send(id, net::Welcome{hello.protocol, node_});
}

// ---------------------------------------------------------------- rooms

void RoomService::OnCreate(PeerId id, Peer& peer, const net::CreateRoom& create) {
  // The checks run before a serial is used or a room is made, so a refused request leaves no trace
  // here. A request marked as placed skips the redirect, which keeps a client from being passed on
  // from node to node.
  if (peer.room) return Fail(id, PacketType::CreateRoom, Reason::AlreadyInRoom, "already in a room");
  if (create.maxPlayers == 0) return Fail(id, PacketType::CreateRoom, Reason::BadValue, "maximum players must be 1 to 255");
  // In a cluster the room goes to the least loaded node; the client makes it there.
  if (!create.placed && CanMove(peer)) {
    const std::string node = directory_.NodeForNewRoom();
    if (!node.empty() && node != address_) return Send(id, net::Redirect{node, "", ""});
  }
  // The local map is asked first, and ClaimName only for names that are free here. An empty name
  // skips both and is generated below.
  if (!create.name.empty() && (rooms_.count(create.name) || !directory_.ClaimName(create.name)))
    return Fail(id, PacketType::CreateRoom, Reason::NameTaken, "a room of that name exists");
  const uint64_t serial = ++roomSerial_;
  std::string name = create.name;
  if (name.empty()) {
    // Named by the service; a client may have taken a name of this form itself.
    uint64_t n = serial;
    // The number is in hexadecimal: on a node named n1, serial 26 gives n1-1a, and if a room here
    // already has that name, n1-1b is tried next. Only n moves on; the room keeps its original
    // serial.
    do name = Line(node_, '-', std::hex, n++);
    while (rooms_.count(name));
  }
  auto room = std::make_unique<Room>(name, peer.gameVersion, create, serial);
  // The reference is taken before the pointer moves into the map. The Room itself stays at the
  // same heap address, so `made`, and the pointer Enter stores in the peer, remain valid until the
  // room is erased.
  Room& made = *room;
  rooms_[name] = std::move(room);
  log_(Line("room ", Printable(name), " created by ", peer.address, " (version ", Printable(peer.gameVersion), ", ",
            int(create.maxPlayers),
            " players)"));
  Enter(id, peer, made, true);
}

void RoomService::OnJoin(PeerId id, Peer& peer, const net::JoinRoom& join) {
  if (peer.room) return Fail(id, PacketType::JoinRoom, Reason::AlreadyInRoom, "already in a room");
  const auto found = rooms_.find(join.name);
  if (found == rooms_.end()) {
    // Perhaps on another node; not after a redirect, which sends the client to its room's node.
    Reason why = Reason::RoomNotFound;
    if (join.ticket.empty() && CanMove(peer))
      if (const auto there = directory_.ChooseNamedRoom(join.name, peer.gameVersion, address_, why))
        return HandOver(id, *there);
    // `why` starts as RoomNotFound and the directory may replace it, so the client can be told a
    // more exact reason than a missing room.
    return Fail(id, PacketType::JoinRoom, why, why == Reason::RoomNotFound ? "no such room" : ReasonName(why));
  }
  // A room of another game version is not there for this client.
  if (found->second->gameVersion() != peer.gameVersion)
    return Fail(id, PacketType::JoinRoom, Reason::RoomNotFound, "no such room");
  Room& room = *found->second;
  if (!room.open()) return Fail(id, PacketType::JoinRoom, Reason::RoomClosed, "the room is closed");
  // TakePlace comes last because it may use up a held place; a request that fails an earlier check
  // must not reach it. A full room is refused without asking the directory.
  if (room.full() || !directory_.TakePlace(room.name(), join.ticket))
    return Fail(id, PacketType::JoinRoom, Reason::RoomFull, "the room is full");
  Enter(id, peer, room, false);
}

void RoomService::OnJoinRandom(PeerId id, Peer& peer, const net::JoinRandomRoom& join) {
  if (peer.room) return Fail(id, PacketType::JoinRandomRoom, Reason::AlreadyInRoom, "already in a room");
  // A client that can't be redirected is offered only rooms at this address.
  const std::optional<Placement> place = directory_.ChooseRoom(peer.gameVersion, join, CanMove(peer), address_);
  if (place && place->room.node != address_) return HandOver(id, *place);
  // Without a placement `found` is the end iterator, and the first test below then stops the chain
  // before `place` is dereferenced.
  const auto found = place ? rooms_.find(place->room.name) : rooms_.end();
  // The place a shared directory held here can still be gone: the room filled up meanwhile.
  if (found == rooms_.end() || found->second->full() || !directory_.TakePlace(place->room.name, place->ticket)) {
    // The ordinary answer when there is no room yet: no log line, the client creates one.
    Send(id, net::Failed{PacketType::JoinRandomRoom, Reason::NoMatch, 0, "no open room matches"});
    return;
  }
  Enter(id, peer, *found->second, false);
}

// Shared last step of creating and joining. The order of sends matters to the newcomer: Joined
// gives it its actor number and the room's state, then the cached entries follow.
void RoomService::Enter(PeerId id, Peer& peer, Room& room, bool created) {
  const int32_t actor = room.AddActor(id);
  if (actor == 0) {
    // Only a room just made can be empty here. It has not been published yet, so it is erased
    // without a Withdraw.
    if (room.empty()) rooms_.erase(room.name());
    return Fail(id, created ? PacketType::CreateRoom : PacketType::JoinRoom, Reason::RoomsExhausted,
                "the room has used every actor number");
  }
  peer.room = &room;
  peer.actor = actor;

  net::Joined joined;
  joined.room = room.name();
  joined.actor = actor;
  joined.master = room.master();
  joined.maxPlayers = room.maxPlayers();
  joined.properties = room.properties();
  joined.lobbyProperties = room.lobbyProperties();
  joined.open = room.open();
  joined.visible = room.visible();
  joined.actors = room.ActorNumbers();
  joined.created = created;
  Send(id, joined);
  // The cache in sending order: every object before the messages addressed to it, since a
  // message is only accepted for a live view and an object's entries leave with it.
  // Messages to views of groups it does not receive are left out (it gets them on subscribing).
  for (const CacheEntry& entry : room.cache())
    if (entry.kind == CacheEntry::Kind::Object || peer.Receives(entry.group)) Send({id}, entry.bytes, net::kReliableChannel);
  Send(room.PeersExcept(actor), EncodeShared(net::ActorJoined{actor}), net::kReliableChannel);
  // Published after AddActor, so the listing is taken from the room with the newcomer in it.
  Publish(room);
}

// Does nothing for a peer without a room, so each path that removes a peer can call it. When a
// master, actor 1, leaves others behind, they get ActorLeft for 1, a Destroyed for each object it
// owned, then MasterChanged.
void RoomService::Leave(Peer& peer, std::string_view why) {
  Room* room = peer.room;
  if (!room) return;
  const int32_t actor = peer.actor;
  // Read before RemoveActor, since that can pass the master role on and the comparison further
  // down needs the old value.
  const int32_t masterBefore = room->master();
  peer.room = nullptr;
  peer.actor = 0;
  room->RemoveActor(actor);

  if (room->empty()) {
    log_(Line("room ", Printable(room->name()), " closed (last player ", why, ")"));
    directory_.Withdraw(room->name());
    rooms_.erase(room->name());
    return;
  }
  // Actor numbers are never 0 here, as AddActor returns 0 for failure, so excepting 0 means
  // everyone still in the room.
  const std::vector<PeerId> others = room->PeersExcept(0);
  Send(others, EncodeShared(net::ActorLeft{actor}), net::kReliableChannel);
  // Room objects have owner 0, so they are not in this list and outlive the actor that created
  // them.
  for (int32_t viewId : room->ObjectsOwnedBy(actor)) {
    room->RemoveObject(viewId);
    Send(others, EncodeShared(net::Destroyed{viewId}), net::kReliableChannel);
  }
  room->ForgetMessagesOf(actor);
  if (room->master() != masterBefore)
    Send(others, EncodeShared(net::MasterChanged{room->master()}), net::kReliableChannel);
  Publish(*room);
}

void RoomService::OnSetProperties(PeerId id, Peer& peer, const net::SetRoomProperties& set) {
  Room& room = *peer.room;
  // Merging comes first, so a refused request leaves the open and visible flags as they were.
  if (!room.MergeProperties(set.properties))
    return Fail(id, PacketType::SetRoomProperties, Reason::BadValue, "a room holds at most 32 properties");
  if (set.open) room.SetOpen(*set.open);
  if (set.visible) room.SetVisible(*set.visible);
  // The whole property set is sent, not just the changes, and the sender gets it too.
  Send(room.PeersExcept(0), EncodeShared(net::RoomPropertiesChanged{room.properties(), room.open(), room.visible()}),
       net::kReliableChannel);
  Publish(room);
}

void RoomService::Publish(const Room& room) {
  RoomListing listing = room.Listing();
  // OnJoinRandom compares this address with its own to tell a local room from one on another node.
  listing.node = address_;
  directory_.Publish(listing);
}

// Redirects are sent only to clients of protocol 2 or later; older ones are served with what this
// node holds.
bool RoomService::CanMove(const Peer& peer) { return peer.protocol >= 2; }

void RoomService::HandOver(PeerId id, const Placement& place) {
  Send(id, net::Redirect{place.room.node, place.room.name, place.ticket});
}

// ---------------------------------------------------------------- objects and messages

void RoomService::OnMessage(PeerId id, Peer& peer, net::SendMessage& message) {
  if (!peer.room) return Fail(id, PacketType::SendMessage, Reason::NotInRoom, "not in a room", message.viewId);
  Room& room = *peer.room;
  if (message.name.empty()) return Drop(id, Reason::Malformed, "message without a name");
  if (!room.Addressable(message.viewId))
    return Fail(id, PacketType::SendMessage, Reason::UnknownView, "no live view " + std::to_string(message.viewId),
                message.viewId);
  // Only buffered messages take up cache space, so ordinary ones still pass when the cache is
  // full.
  if (message.buffered && room.cache().size() >= limits_.cacheEntriesPerRoom) {
    log_(Line("room ", Printable(room.name()), ": cache full, buffered message from ", peer.address, " refused"));
    return Fail(id, PacketType::SendMessage, Reason::CacheFull, "the room's cache is full", message.viewId);
  }
  // Name and arguments are moved out here, so `message` must not be read for them afterwards. The
  // cache and the outgoing queue share this one encoded buffer.
  Bytes bytes = EncodeShared(net::Message{peer.actor, message.viewId, std::move(message.name), std::move(message.arguments)});
  const uint8_t group = room.GroupOf(message.viewId);
  if (message.buffered) {
    const NetworkObject* object = room.FindObject(message.viewId);
    // An addressable view may have no object; it is then treated like a room object. The flag
    // below also needs the sender to be master at the moment of sending.
    const bool roomView = !object || object->owner == 0;
    room.Cache({CacheEntry::Kind::Message, peer.actor, message.viewId, roomView && peer.actor == room.master(), group, bytes});
  }
  // The sender ran its own handler inside the send; only the others get it.
  Send(Subscribers(room, peer.actor, group), std::move(bytes), net::kReliableChannel);
}

void RoomService::OnInstantiate(PeerId id, Peer& peer, const net::Instantiate& make) {
  if (!peer.room) return Fail(id, PacketType::Instantiate, Reason::NotInRoom, "not in a room", make.viewId);
  Room& room = *peer.room;
  if (make.templatePath.empty()) return Drop(id, Reason::Malformed, "instantiation without a template path");
  // The id must lie in the sender's own range, so two actors can't claim the same one, and must
  // not belong to a live object.
  if (!Room::InActorRange(peer.actor, make.viewId) || room.FindObject(make.viewId))
    return Fail(id, PacketType::Instantiate, Reason::BadViewId,
                Line("view id ", make.viewId, " is not free in actor ", peer.actor, "'s range"), make.viewId);
  if (make.roomOwned && peer.actor != room.master())
    return Fail(id, PacketType::Instantiate, Reason::NotAllowed, "only the master client makes room objects", make.viewId);
  // Tested before AddObject, so a refusal can't leave an object that late joiners would never be
  // told about.
  if (room.cache().size() >= limits_.cacheEntriesPerRoom) {
    log_(Line("room ", Printable(room.name()), ": cache full, instantiation from ", peer.address, " refused"));
    return Fail(id, PacketType::Instantiate, Reason::CacheFull, "the room's cache is full", make.viewId);
  }
  net::Instantiated made;
  made.viewId = make.viewId;
  // Owner 0 marks a room object; the creator is still recorded separately.
  made.owner = make.roomOwned ? 0 : peer.actor;
  made.creator = peer.actor;
  made.templatePath = make.templatePath;
  made.position = make.position;
  made.rotation = make.rotation;
  made.group = make.group;
  room.AddObject(make.viewId, {made.owner, made.creator, made.group});
  Bytes bytes = EncodeShared(made);
  // Every actor learns of every object, whatever its group: only its traffic is filtered.
  room.Cache({CacheEntry::Kind::Object, peer.actor, make.viewId, true, 0, bytes});
  Send(room.PeersExcept(peer.actor), std::move(bytes), net::kReliableChannel);
}

void RoomService::OnDestroy(PeerId id, Peer& peer, const net::Destroy& destroy) {
  if (!peer.room) return Fail(id, PacketType::Destroy, Reason::NotInRoom, "not in a room", destroy.viewId);
  Room& room = *peer.room;
  const NetworkObject* object = room.FindObject(destroy.viewId);
  if (!object)
    return Fail(id, PacketType::Destroy, Reason::UnknownView, "no live object " + std::to_string(destroy.viewId),
                destroy.viewId);
  // The answer depends on the current master, so control of room objects moves along when the
  // master changes.
  if (!room.Controls(peer.actor, *object))
    return Fail(id, PacketType::Destroy, Reason::NotAllowed,
                object->owner == 0 ? "room objects are destroyed by the master client" : "the object is another actor's",
                destroy.viewId);
  room.RemoveObject(destroy.viewId);
  Send(room.PeersExcept(peer.actor), EncodeShared(net::Destroyed{destroy.viewId}), net::kReliableChannel);
}

void RoomService::OnMotion(Peer& peer, net::Motion& motion) {
  // Motion may still arrive just after a leave; it is dropped quietly.
  if (!peer.room) return;
  Room& room = *peer.room;
  std::vector<net::MotionRecord> relayed;
  std::vector<uint8_t> groups;  // of each relayed record
  relayed.reserve(motion.records.size());
  for (net::MotionRecord& record : motion.records) {
    const NetworkObject* object = room.FindObject(record.viewId);
    // Records for unknown objects, or ones the sender doesn't control, are skipped without an
    // answer; the rest of the packet still goes out.
    if (!object || !room.Controls(peer.actor, *object)) continue;
    relayed.push_back(std::move(record));
    groups.push_back(object->group);
  }
  if (relayed.empty()) return;
  // Every peer receives group 0: its bit is set from the start and can't be unsubscribed. One
  // packet therefore serves everybody and no masks are needed.
  if (std::all_of(groups.begin(), groups.end(), [](uint8_t g) { return g == 0; }))  // the usual case
    return Send(room.PeersExcept(peer.actor), EncodeShared(net::MotionRelay{peer.actor, motion.sequence, std::move(relayed)}),
                net::kMotionChannel);
  // Each receiver gets the records of the groups it receives; receivers of the same records
  // share one packet. A motion packet holds at most 64 records, so a bit mask names a subset.
  static_assert(net::kMaxMotionRecords <= 64);
  std::map<uint64_t, std::vector<PeerId>> bySubset;
  for (PeerId to : room.PeersExcept(peer.actor)) {
    const Peer& receiver = peers_.at(to);
    // Bit i stands for relayed[i]. With record groups 0, 3, 0, a receiver of group 0 alone gets
    // binary 101, or 5, and one that also receives group 3 gets 111, or 7, so two packets are
    // built. The 64-bit one is needed because shifting a plain int would overflow for the later
    // records.
    uint64_t subset = 0;
    for (size_t i = 0; i < groups.size(); ++i)
      if (receiver.Receives(groups[i])) subset |= uint64_t{1} << i;
    if (subset != 0) bySubset[subset].push_back(to);
  }
  for (auto& [subset, to] : bySubset) {
    net::MotionRelay relay{peer.actor, motion.sequence, {}};
    // Records are copied, not moved, since the same record can belong to several subsets.
    for (size_t i = 0; i < relayed.size(); ++i)
      if (subset >> i & 1) relay.records.push_back(relayed[i]);
    Send(std::move(to), EncodeShared(relay), net::kMotionChannel);
  }
}

// Unsubscribing is applied first, so a group named in both lists ends up subscribed and counts as
// newly added, and its buffered messages are sent again. The choice is kept in the peer, so it can
// be made before joining and carries over from room to room.
void RoomService::OnSetInterestGroups(PeerId id, Peer& peer, const net::SetInterestGroups& set) {
  for (uint8_t group : set.unsubscribe)
    if (group != 0) peer.groups.reset(group);
  std::bitset<net::kInterestGroups> added;
  // Groups already received are left out, so their buffered messages are not delivered twice; a
  // repeated group sets the same bit.
  for (uint8_t group : set.subscribe)
    if (!peer.groups[group]) added.set(group);
  peer.groups |= added;
  // What a late joiner of these groups would have had: their buffered messages, in sending order.
  if (!peer.room || added.none()) return;
  for (const CacheEntry& entry : peer.room->cache())
    if (entry.kind == CacheEntry::Kind::Message && added[entry.group]) Send({id}, entry.bytes, net::kReliableChannel);
}

std::vector<PeerId> RoomService::Subscribers(const Room& room, int32_t actor, uint8_t group) const {
  std::vector<PeerId> to = room.PeersExcept(actor);
  // Group 0 skips the filter, as everyone receives it.
  if (group != 0) std::erase_if(to, [&](PeerId id) { return !peers_.at(id).Receives(group); });
  return to;
}

// ---------------------------------------------------------------- sending and dropping

void RoomService::Fail(PeerId id, PacketType operation, Reason reason, std::string detail, int32_t viewId) {
  ++counters_.refusals;
  Send(id, net::Failed{operation, reason, viewId, std::move(detail)});
}

// Cuts off a peer that broke a rule. The others in its room are told through Leave, the peer
// itself is only queued for the transport. Any Peer reference for this id is dead afterwards.
void RoomService::Drop(PeerId id, Reason reason, const std::string& detail) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  ++counters_.drops;
  log_(Line("peer ", found->second.address, " dropped: ", net::ReasonName(reason), ": ", detail));
  drops_.push_back({id, reason});
  Leave(found->second, "dropped");
  peers_.erase(found);
}

void RoomService::Send(PeerId to, const net::ServerPacket& packet) {
  Send(std::vector<PeerId>{to}, EncodeShared(packet), net::kReliableChannel);
}

// One queue entry can serve many receivers, but the counters count each: 100 bytes to 3 peers add
// 3 packets and 300 bytes. An empty list queues nothing, as for a player alone in a room.
void RoomService::Send(std::vector<PeerId> to, Bytes bytes, uint8_t channel) {
  if (to.empty()) return;
  counters_.packetsOut += to.size();
  counters_.bytesOut += to.size() * bytes->size();
  outgoing_.push_back({std::move(to), channel, std::move(bytes)});
}

// The string is const because several queue entries and the room's cache may hold the same buffer.
Bytes RoomService::EncodeShared(const net::ServerPacket& packet) {
  return std::make_shared<const std::string>(net::Encode(packet));
}

}  // namespace flipstick::server
