#pragma once
// One room's state: its options, its actors in join order, its live network objects and its
// cache (the buffered messages and live instantiations a late joiner receives, in sending
// order). The rules that change it live in RoomService; this class keeps the state
// consistent (an object's cache entries leave with the object).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/network/wire/packets.h"
#include "server/room/room_directory.h"

namespace flipstick::server {

using PeerId = uint64_t;
using Bytes = std::shared_ptr<const std::string>;

struct NetworkObject {
  int32_t owner = 0;  // actor number; 0: the room (the master client controls it)
  int32_t creator = 0;
  uint8_t group = 0;  // interest group: its motion and messages reach the actors subscribed to it
};

struct CacheEntry {
  enum class Kind { Object, Message } kind = Kind::Message;
  int32_t sender = 0;
  int32_t viewId = 0;
  // Stays after its sender leaves: an object's instantiation (it goes with the object), or a
  // message the master client sent to a room-owned or scene view.
  bool belongsToRoom = false;
  uint8_t group = 0;  // of a message: the addressed view's interest group
  Bytes bytes;  // the encoded Instantiated or Message packet, replayed as is
};

class Room {
 public:
  Room(std::string name, std::string gameVersion, const net::CreateRoom& options, uint64_t createdSerial);

  const std::string& name() const { return name_; }
  const std::string& gameVersion() const { return gameVersion_; }
  uint8_t maxPlayers() const { return maxPlayers_; }
  bool open() const { return open_; }
  bool visible() const { return visible_; }
  const net::Properties& properties() const { return properties_; }
  const std::vector<std::string>& lobbyProperties() const { return lobbyProperties_; }
  bool full() const { return actors_.size() >= maxPlayers_; }
  bool empty() const { return actors_.empty(); }
  size_t playerCount() const { return actors_.size(); }

  // Actors, lowest number first; the lowest present is the master client.
  const std::map<int32_t, PeerId>& actors() const { return actors_; }
  int32_t master() const { return actors_.empty() ? 0 : actors_.begin()->first; }
  std::vector<PeerId> PeersExcept(int32_t actor) const;
  std::vector<int32_t> ActorNumbers() const;
  // The next actor number, never reused in this room; 0 when the room has used them all.
  int32_t AddActor(PeerId peer);
  void RemoveActor(int32_t actor) { actors_.erase(actor); }

  void SetOpen(bool open) { open_ = open; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Merges `changes`; false (and nothing changed) when the room would hold too many.
  bool MergeProperties(const net::Properties& changes);

  // Views: ids 1 .. kViewsPerActor-1 are the scene's, present in every room; the others are
  // live network objects.
  static bool IsSceneView(int32_t viewId);
  static bool InActorRange(int32_t actor, int32_t viewId);
  const NetworkObject* FindObject(int32_t viewId) const;
  bool Addressable(int32_t viewId) const { return IsSceneView(viewId) || FindObject(viewId); }
  // The interest group of a live view: an object's own, 0 for scene views.
  uint8_t GroupOf(int32_t viewId) const;
  // Whether `actor` sends the motion of and may destroy this object.
  bool Controls(int32_t actor, const NetworkObject& object) const {
    return object.owner == actor || (object.owner == 0 && actor == master());
  }
  void AddObject(int32_t viewId, NetworkObject object) { objects_[viewId] = object; }
  // Forgets the object and every cache entry addressed to it.
  void RemoveObject(int32_t viewId);
  // The objects `actor` owns (not room-owned ones), in view id order.
  std::vector<int32_t> ObjectsOwnedBy(int32_t actor) const;
  size_t objectCount() const { return objects_.size(); }

  const std::list<CacheEntry>& cache() const { return cache_; }
  void Cache(CacheEntry entry) { cache_.push_back(std::move(entry)); }
  // Drops the messages `actor` sent that do not belong to the room.
  void ForgetMessagesOf(int32_t actor);

  RoomListing Listing() const;

 private:
  std::string name_;
  std::string gameVersion_;
  uint8_t maxPlayers_;
  net::Properties properties_;
  std::vector<std::string> lobbyProperties_;
  bool open_;
  bool visible_;
  uint64_t createdSerial_;
  std::map<int32_t, PeerId> actors_;
  int32_t nextActor_ = 1;
  std::unordered_map<int32_t, NetworkObject> objects_;
  std::list<CacheEntry> cache_;
};

}  // namespace flipstick::server
