#pragma once
// Where rooms are found: by name, or at random by expected properties and a matching mode.
// The node publishes every change of a room's listing here. Alone, a node's own rooms are
// the whole directory; a cluster's directory (src/server/directory) shares them through Redis
// and answers with rooms that live on other nodes.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/network/wire/packets.h"

namespace flipstick::server {

// What matching may see of a room.
struct RoomListing {
  std::string name;
  std::string gameVersion;
  uint8_t maxPlayers = 0;
  uint8_t players = 0;
  bool open = true;
  bool visible = true;
  net::Properties lobbyProperties;  // only the properties the room lists for the lobby
  uint64_t createdSerial = 0;       // creation order: lower is older
  std::string node;                 // address ("host:port") of the node that holds it
};

// True when a join-random request with these terms may be placed in `room`: same game
// version, open, visible, not full, the requested size (0: any) and every expected property
// present among the room's lobby properties with an equal value.
bool Matches(const RoomListing& room, const std::string& gameVersion, const net::JoinRandomRoom& request);

// Where a join goes: the room (on the node at `room.node`), and the place a directory shared
// by several nodes holds there for the joiner ("" when it holds none).
struct Placement {
  RoomListing room;
  std::string ticket;
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  virtual void Publish(const RoomListing& listing) = 0;  // a new room or a change to one
  virtual void Withdraw(const std::string& name) = 0;    // the room closed
  // The room a join-random request goes to, or nothing ("no match").
  virtual std::optional<RoomListing> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request) = 0;
  virtual std::optional<RoomListing> Find(const std::string& name) const = 0;

  // What the node asks. A directory that holds places for joiners on their way (the cluster's,
  // src/server/directory) answers these itself; the others need no more than the above.
  // The room for a join-random request, and a place held in it. `anyNode` false: only rooms of
  // the node at `here` (a client that cannot be redirected).
  virtual std::optional<Placement> ChooseRoom(const std::string& gameVersion, const net::JoinRandomRoom& request,
                                              bool anyNode, const std::string& here) {
    std::optional<RoomListing> room = FindRandom(gameVersion, request);
    if (!room || (!anyNode && room->node != here)) return std::nullopt;
    return Placement{*room, ""};
  }
  // The room of that name if it lives on another node than `here`, with a place held in it;
  // else nothing and `why`.
  virtual std::optional<Placement> ChooseNamedRoom(const std::string& name, const std::string& gameVersion,
                                                   const std::string& here, net::Reason& why) {
    why = net::Reason::RoomNotFound;
    std::optional<RoomListing> room = Find(name);
    if (!room || room->node == here || room->gameVersion != gameVersion) return std::nullopt;
    return Placement{*room, ""};
  }
  // A peer enters a room of this node: it takes the place `ticket` held for it, or a free one.
  // False when places held for joiners on their way fill the room.
  virtual bool TakePlace(const std::string& /*room*/, const std::string& /*ticket*/) { return true; }
  // The address of the node a new room should live on; empty: this one.
  virtual std::string NodeForNewRoom() { return {}; }
  // False when a room of that name lives on another node.
  virtual bool ClaimName(const std::string& /*name*/) { return true; }
};

// The rooms of this node, matched in memory.
class LocalRoomDirectory : public RoomDirectory {
 public:
  explicit LocalRoomDirectory(uint64_t seed = 1) : random_(seed) {}

  void Publish(const RoomListing& listing) override;
  void Withdraw(const std::string& name) override;
  std::optional<RoomListing> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request) override;
  std::optional<RoomListing> Find(const std::string& name) const override;
  const std::unordered_map<std::string, RoomListing>& rooms() const { return rooms_; }

 private:
  std::unordered_map<std::string, RoomListing> rooms_;
  // Serial matching: for each set of terms, the creation serial of the room it last chose.
  std::unordered_map<std::string, uint64_t> serialCursor_;
  std::mt19937_64 random_;
};

}  // namespace flipstick::server
