#pragma once
// The room directory of a cluster: every node registers in one Redis with its address and
// load under a key that expires unless its heartbeat renews it, and publishes its open rooms
// there; join random, join by name and create room then reach every live node. Places are
// held and taken by scripts that run atomically in Redis, so two joiners on two nodes never
// both get the last place of a room.
//
// Without Redis the node keeps serving its own rooms (matched here, in memory), offers them
// to no other node, and tries again every heartbeat; when Redis answers it registers again
// and publishes every room it has.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/directory/redis_link.h"
#include "server/room/room_directory.h"

namespace flipstick::server {

struct ClusterOptions {
  std::string node;             // this node's id in the cluster, unique among live nodes
  std::string address;          // "host:port" where clients reach this node (its rooms' listings say it too)
  size_t capacity = 4000;       // most peers at once
  double expirySeconds = 3.0;   // a node that stops renewing its entry leaves after this
  double holdSeconds = 10.0;    // how long a place stays held for a joiner on its way
};

class ClusterDirectory : public RoomDirectory {
 public:
  using Log = std::function<void(const std::string&)>;

  ClusterDirectory(RedisAddress redis, ClusterOptions options, Log log);
  ~ClusterDirectory() override;  // this node and its rooms leave the directory

  void Publish(const RoomListing& listing) override;
  void Withdraw(const std::string& name) override;
  // This node's own rooms.
  std::optional<RoomListing> FindRandom(const std::string& gameVersion, const net::JoinRandomRoom& request) override;
  std::optional<RoomListing> Find(const std::string& name) const override;
  // Every live node's rooms, with a place held (this node's alone while Redis is away).
  std::optional<Placement> ChooseRoom(const std::string& gameVersion, const net::JoinRandomRoom& request, bool anyNode,
                                      const std::string& here) override;
  std::optional<Placement> ChooseNamedRoom(const std::string& name, const std::string& gameVersion,
                                           const std::string& here, net::Reason& why) override;
  bool TakePlace(const std::string& room, const std::string& ticket) override;
  std::string NodeForNewRoom() override;
  bool ClaimName(const std::string& name) override;

  // The node's loop calls this every heartbeatSeconds(): renews this node's entry with its
  // load (and clears the rooms of nodes whose entry expired), or tries to reach Redis again.
  void Heartbeat(size_t peers, size_t rooms);
  double heartbeatSeconds() const { return options_.expirySeconds / 3.0; }

  bool online() const { return link_.connected(); }
  uint64_t roundTrips() const { return link_.roundTrips(); }
  const std::string& node() const { return options_.node; }

 private:
  struct Scripts {
    RedisScript publish, withdraw, find, findNamed, take, claimName, heartbeat, leave, placeNode;
  };

  // Runs a script; nothing when Redis is away (then the node carries on alone).
  std::optional<RedisReply> Run(RedisScript& script, const std::vector<std::string>& arguments);
  bool Register(size_t peers, size_t rooms);
  void PublishShared(const RoomListing& listing);
  std::string NewTicket();

  ClusterOptions options_;
  Log log_;
  RedisLink link_;
  Scripts scripts_;
  LocalRoomDirectory local_;  // this node's rooms: republished after an outage, matched during one
  std::mt19937_64 random_;
};

}  // namespace flipstick::server
