#pragma once
// Where rooms are found: by name, or at random by expected properties and a matching mode.
// The node publishes every change of a room's listing here. This node's own rooms are the
// whole directory today; a directory shared by several nodes can sit behind the same
// interface, answering with rooms that live elsewhere.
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

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  virtual void Publish(const RoomListing& listing) = 0;  // a new room or a change to one
  virtual void Withdraw(const std::string& name) = 0;    // the room closed
  // The room a join-random request goes to, or nothing ("no match").
  virtual std::optional<RoomListing> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request) = 0;
  virtual std::optional<RoomListing> Find(const std::string& name) const = 0;
};

// The rooms of this node, matched in memory.
class LocalRoomDirectory : public RoomDirectory {
 public:
  explicit LocalRoomDirectory(uint64_t seed = 1) : random_(seed) {}

  void Publish(const RoomListing& listing) override;
  void Withdraw(const std::string& name) override;
  std::optional<RoomListing> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request) override;
  std::optional<RoomListing> Find(const std::string& name) const override;

 private:
  std::unordered_map<std::string, RoomListing> rooms_;
  // Serial matching: for each set of terms, the creation serial of the room it last chose.
  std::unordered_map<std::string, uint64_t> serialCursor_;
  std::mt19937_64 random_;
};

}  // namespace flipstick::server
