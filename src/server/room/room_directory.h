#pragma once
// Where rooms are found: by name, or at random by expected properties and a matching mode.
// The node publishes every change of a room's listing here. Alone, a node's own rooms are
// the whole directory; a cluster's directory (src/server/directory) shares them through Redis and
// answers with rooms that live on other nodes.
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
};

// True when a join-random request with these terms may be placed in `room`: same game
// version, open, visible, not full, the requested size (0: any) and every expected property
// present among the room's lobby properties with an equal value.
bool Matches(const RoomListing& room, const std::string& gameVersion, const net::JoinRandomRoom& request);

// Where a joiner goes: a room of this node, or a room of another node it moves to.
struct Placement {
  std::string room;
  std::string address;  // "host:port" of the node that holds the room; empty: this node
  std::string ticket;   // names the place held there for this joiner; empty: none held
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  virtual void Publish(const RoomListing& listing) = 0;  // a new room or a change to one
  virtual void Withdraw(const std::string& name) = 0;    // the room closed
  // The room a join-random request goes to, or nothing ("no match"). `anyNode` false: only
  // rooms of this node (the client cannot move).
  virtual std::optional<Placement> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request,
                                              bool anyNode) = 0;

  // What a directory shared by several nodes adds; one node alone has nothing elsewhere.
  // A room of that name on another node, with a place held there; else nothing and `why`.
  virtual std::optional<Placement> FindElsewhere(const std::string& /*name*/, const std::string& /*gameVersion*/,
                                                 net::Reason& why) {
    why = net::Reason::RoomNotFound;
    return std::nullopt;
  }
  // A peer enters a room of this node: it takes the place `ticket` held for it, or a free
  // one. False when places held for joiners on their way fill the room.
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
  std::optional<Placement> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request,
                                      bool anyNode) override;
  const std::unordered_map<std::string, RoomListing>& rooms() const { return rooms_; }

 private:
  std::unordered_map<std::string, RoomListing> rooms_;
  // Serial matching: for each set of terms, the creation serial of the room it last chose.
  std::unordered_map<std::string, uint64_t> serialCursor_;
  std::mt19937_64 random_;
};

}  // namespace flipstick::server
