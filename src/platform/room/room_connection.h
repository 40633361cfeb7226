#pragma once
// The room as the scene side sees it: the few operations and the events of a room client.
// The game plays over the real client (ClientRoomConnection); unit tests play over an
// in-process room. Every call and event is on the main loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/room_client.h"
#include "platform/network/room_events.h"

namespace flipstick {

class RoomConnection {
 public:
  virtual ~RoomConnection() = default;

  // Where events go; the scene side sets itself.
  virtual void SetListener(net::RoomEvents* events) = 0;
  // The network work of one frame: sends, receives and delivers the events that arrived.
  virtual void Service() = 0;

  virtual void ConnectToBestRegion(const std::string& gameVersion) = 0;
  virtual void Disconnect() = 0;
  virtual bool connected() const = 0;
  virtual bool inRoom() const = 0;
  virtual const char* stateName() const = 0;
  virtual int roundTripMs() const = 0;

  virtual bool CreateRoom(const net::RoomOptions& options) = 0;
  virtual bool JoinRandomRoom(const net::Properties& expected, uint8_t expectedMaxPlayers, net::MatchingMode mode) = 0;
  virtual bool LeaveRoom() = 0;
  virtual bool SetRoomOpen(bool open) = 0;
  // Whether the room takes more players (any peer may have closed it).
  virtual bool roomOpen() const = 0;
  virtual int playerCount() const = 0;
  virtual int32_t localActor() const = 0;
  // The actors present, in the room's order (lowest actor number first).
  virtual std::vector<int32_t> actors() const = 0;
  virtual bool isMasterClient() const = 0;

  virtual bool SendRoomMessage(int32_t viewId, const std::string& name, std::vector<net::Value> arguments,
                               net::MessageTarget target) = 0;
  virtual std::optional<net::NetworkObjectInfo> Instantiate(const std::string& templatePath, const net::Vector3& position,
                                                            const net::Quaternion& rotation, uint8_t group,
                                                            bool roomOwned) = 0;
  virtual bool Destroy(int32_t viewId) = 0;
  // Whether this client writes the object's motion.
  virtual bool Controls(int32_t viewId) const = 0;
  virtual void WriteMotion(int32_t viewId, std::string bytes) = 0;
  virtual void SetSendRate(int perSecond) = 0;
  virtual void SetSerializationRate(int perSecond) = 0;
};

// The game's room client behind the interface above.
class ClientRoomConnection : public RoomConnection {
 public:
  explicit ClientRoomConnection(net::OnlineSettings settings) : client_(std::move(settings)) {}

  void SetListener(net::RoomEvents* events) override { client_.SetListener(events); }
  void Service() override { client_.Service(); }
  void ConnectToBestRegion(const std::string& gameVersion) override { client_.ConnectToBestRegion(gameVersion); }
  void Disconnect() override { client_.Disconnect(); }
  bool connected() const override { return client_.connected(); }
  bool inRoom() const override { return client_.inRoom(); }
  const char* stateName() const override { return client_.stateName(); }
  int roundTripMs() const override { return client_.roundTripMs(); }
  bool CreateRoom(const net::RoomOptions& options) override { return client_.CreateRoom(options); }
  bool JoinRandomRoom(const net::Properties& expected, uint8_t expectedMaxPlayers, net::MatchingMode mode) override {
    return client_.JoinRandomRoom(expected, expectedMaxPlayers, mode);
  }
  bool LeaveRoom() override { return client_.LeaveRoom(); }
  bool SetRoomOpen(bool open) override { return client_.SetRoomOpen(open); }
  bool roomOpen() const override { return client_.roomOpen(); }
  int playerCount() const override { return client_.playerCount(); }
  int32_t localActor() const override { return client_.localActor(); }
  std::vector<int32_t> actors() const override { return {client_.actors().begin(), client_.actors().end()}; }
  bool isMasterClient() const override { return client_.isMasterClient(); }
  bool SendRoomMessage(int32_t viewId, const std::string& name, std::vector<net::Value> arguments,
                       net::MessageTarget target) override {
    return client_.SendRoomMessage(viewId, name, std::move(arguments), target);
  }
  std::optional<net::NetworkObjectInfo> Instantiate(const std::string& templatePath, const net::Vector3& position,
                                                    const net::Quaternion& rotation, uint8_t group,
                                                    bool roomOwned) override {
    return client_.Instantiate(templatePath, position, rotation, group, roomOwned);
  }
  bool Destroy(int32_t viewId) override { return client_.Destroy(viewId); }
  bool Controls(int32_t viewId) const override { return client_.Controls(viewId); }
  void WriteMotion(int32_t viewId, std::string bytes) override { client_.WriteMotion(viewId, std::move(bytes)); }
  void SetSendRate(int perSecond) override { client_.SetSendRate(perSecond); }
  void SetSerializationRate(int perSecond) override { client_.SetSerializationRate(perSecond); }

 private:
  net::RoomClient client_;
};

}  // namespace flipstick
