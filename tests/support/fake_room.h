#pragma once
// An in-process room service for unit tests: peers join one room, the first present actor is
// its master, messages and instantiations reach the sender at once and the others when they
// next service, buffered messages and live instantiations are replayed to a joiner in sending
// order, and a leaving actor's objects go on every peer. No sockets, no threads, no clocks.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/room_connection.h"

namespace flipstick {
class Engine;
class RoomScene;
}  // namespace flipstick

namespace flipstick::testing {

class FakeRoomPeer;

class FakeRoomHub {
 public:
  // A peer not yet connected, for a RoomScene to own; it leaves the room when destroyed.
  std::unique_ptr<FakeRoomPeer> NewPeer();
  // Every peer services until none has anything left to deliver.
  void Settle();

  // The room, as the service keeps it.
  struct CachedEntry {
    int32_t actor;
    std::function<void(net::RoomEvents&)> replay;
    int32_t viewId;  // the object it made (0 for a message)
  };

 private:
  friend class FakeRoomPeer;
  void Broadcast(int32_t from, bool includeSender, const std::function<void(net::RoomEvents&)>& event);
  FakeRoomPeer* PeerOf(int32_t actor);

  std::vector<FakeRoomPeer*> peers_;
  std::vector<CachedEntry> cache_;
  std::map<int32_t, net::NetworkObjectInfo> objects_;
  std::vector<int32_t> actors_;  // in joining order; the first is the master
  int32_t nextActor_ = 1;
  bool open_ = true;
  uint8_t maxPlayers_ = 0;
  net::Properties properties_;
  bool exists_ = false;
};

class FakeRoomPeer : public RoomConnection {
 public:
  explicit FakeRoomPeer(FakeRoomHub& hub) : hub_(hub) {}
  ~FakeRoomPeer() override;

  // Everything sent to this peer waits here until Service().
  bool pending() const { return !inbox_.empty(); }
  std::vector<std::string> sentMotion;  // view ids and sizes of WriteMotion calls, for tests

  void SetListener(net::RoomEvents* events) override { events_ = events ? events : &none_; }
  void Service() override;
  void ConnectToBestRegion(const std::string& gameVersion) override;
  void Disconnect() override;
  bool connected() const override { return connected_; }
  bool inRoom() const override { return actor_ != 0; }
  const char* stateName() const override;
  int roundTripMs() const override { return 1; }
  bool CreateRoom(const net::RoomOptions& options) override;
  bool JoinRandomRoom(const net::Properties& expected, uint8_t expectedMaxPlayers, net::MatchingMode mode) override;
  bool LeaveRoom() override;
  bool SetRoomOpen(bool open) override;
  bool roomOpen() const override { return inRoom() && hub_.open_; }
  int playerCount() const override { return inRoom() ? static_cast<int>(hub_.actors_.size()) : 0; }
  int32_t localActor() const override { return actor_; }
  std::vector<int32_t> actors() const override { return inRoom() ? hub_.actors_ : std::vector<int32_t>{}; }
  bool isMasterClient() const override { return inRoom() && !hub_.actors_.empty() && hub_.actors_.front() == actor_; }
  bool SendRoomMessage(int32_t viewId, const std::string& name, std::vector<net::Value> arguments,
                       net::MessageTarget target) override;
  std::optional<net::NetworkObjectInfo> Instantiate(const std::string& templatePath, const net::Vector3& position,
                                                    const net::Quaternion& rotation, uint8_t group,
                                                    bool roomOwned) override;
  bool Destroy(int32_t viewId) override;
  bool Controls(int32_t viewId) const override;
  void WriteMotion(int32_t viewId, std::string bytes) override;
  void SetSendRate(int perSecond) override { sendRate = perSecond; }
  void SetSerializationRate(int perSecond) override { serializationRate = perSecond; }
  // Asks the game to write motion now (the real client does so on its clock).
  void Serialize() { events_->OnSerialize(); }

  int sendRate = 0;
  int serializationRate = 0;
  std::string gameVersion;

 private:
  friend class FakeRoomHub;
  void Post(std::function<void(net::RoomEvents&)> event) { inbox_.push_back(std::move(event)); }
  void Enter(bool created);

  FakeRoomHub& hub_;
  net::RoomEvents none_;
  net::RoomEvents* events_ = &none_;
  std::deque<std::function<void(net::RoomEvents&)>> inbox_;
  bool connected_ = false;
  int32_t actor_ = 0;
  int32_t nextView_ = 0;
};

// A headless engine over `content` (every game type registered) whose room scene plays
// through a new peer of `hub`.
struct RoomPeerEngine {
  std::unique_ptr<Engine> engine;
  RoomScene* room = nullptr;
  FakeRoomPeer* link = nullptr;
};
RoomPeerEngine StartRoomPeer(FakeRoomHub& hub, const std::filesystem::path& content);

}  // namespace flipstick::testing
