/*
 * Keeps one room's state and answers questions about it, while the caller decides what may change.
 * Actor numbers tie the parts together: AddActor hands them out, objects name one as owner, and
 * cached messages name one as sender. Taking an actor out touches neither objects nor cache, so
 * clearing up after one also needs ObjectsOwnedBy, RemoveObject for each id, and ForgetMessagesOf.
 */
#include "server/room/room.h"

#include <algorithm>

#include "platform/network/wire/limits.h"

namespace flipstick::server {

Room::Room(std::string name, std::string gameVersion, const net::CreateRoom& options, uint64_t createdSerial)
    : name_(std::move(name)),
      gameVersion_(std::move(gameVersion)),
      maxPlayers_(options.maxPlayers),
      properties_(options.properties),
      lobbyProperties_(options.lobbyProperties),
      open_(options.open),
      visible_(options.visible),
      createdSerial_(createdSerial) {}

// Actor numbers start at 1, so passing 0 leaves nobody out.
std::vector<PeerId> Room::PeersExcept(int32_t actor) const {
  std::vector<PeerId> peers;
  peers.reserve(actors_.size());
  for (const auto& [number, peer] : actors_)
    if (number != actor) peers.push_back(peer);
  return peers;
}

std::vector<int32_t> Room::ActorNumbers() const {
  std::vector<int32_t> numbers;
  for (const auto& [number, peer] : actors_) numbers.push_back(number);
  return numbers;
}

int32_t Room::AddActor(PeerId peer) {
  // Departures do not lower the counter, so once it passes the limit each later call returns 0
  // too.
  if (nextActor_ > net::kMaxActorNumber) return 0;
  const int32_t actor = nextActor_++;
  actors_[actor] = peer;
  return actor;
}

bool Room::MergeProperties(const net::Properties& changes) {
  // Only new names raise the total: with 3 held, changing one and adding one gives 4. Counting
  // ends before the first write, so a refusal leaves no partial merge.
  size_t total = properties_.size();
  for (const auto& [name, value] : changes)
    if (!properties_.count(name)) ++total;
  if (total > net::kMaxProperties) return false;
  for (const auto& [name, value] : changes) properties_[name] = value;
  return true;
}

bool Room::IsSceneView(int32_t viewId) { return viewId > 0 && viewId < net::kViewsPerActor; }

bool Room::InActorRange(int32_t actor, int32_t viewId) {
  if (actor <= 0 || actor > net::kMaxActorNumber) return false;
  // With 1000 views per actor, actor 2 would span 2001 to 2999; the multiples themselves fall in
  // no range. The 64-bit product cannot overflow.
  const int64_t first = int64_t(actor) * net::kViewsPerActor + 1;
  const int64_t last = int64_t(actor + 1) * net::kViewsPerActor - 1;
  return viewId >= first && viewId <= last;
}

const NetworkObject* Room::FindObject(int32_t viewId) const {
  const auto found = objects_.find(viewId);
  return found == objects_.end() ? nullptr : &found->second;
}

uint8_t Room::GroupOf(int32_t viewId) const {
  const NetworkObject* object = FindObject(viewId);
  return object ? object->group : 0;
}

void Room::RemoveObject(int32_t viewId) {
  objects_.erase(viewId);
  cache_.remove_if([&](const CacheEntry& e) { return e.viewId == viewId; });
}

std::vector<int32_t> Room::ObjectsOwnedBy(int32_t actor) const {
  std::vector<int32_t> views;
  for (const auto& [viewId, object] : objects_)
    if (object.owner == actor) views.push_back(viewId);
  // The hash map has no dependable order.
  std::sort(views.begin(), views.end());
  return views;
}

void Room::ForgetMessagesOf(int32_t actor) {
  cache_.remove_if([&](const CacheEntry& e) {
    // Object entries stay here; RemoveObject takes them out.
    return e.kind == CacheEntry::Kind::Message && e.sender == actor && !e.belongsToRoom;
  });
}

RoomListing Room::Listing() const {
  RoomListing listing;
  listing.name = name_;
  listing.gameVersion = gameVersion_;
  listing.maxPlayers = maxPlayers_;
  // Clamped, since a plain cast would turn 256 into 0.
  listing.players = static_cast<uint8_t>(std::min<size_t>(actors_.size(), 255));
  listing.open = open_;
  listing.visible = visible_;
  for (const std::string& name : lobbyProperties_) {
    const auto found = properties_.find(name);
    if (found != properties_.end()) listing.lobbyProperties[name] = found->second;
  }
  listing.createdSerial = createdSerial_;
  return listing;
}

}  // namespace flipstick::server
