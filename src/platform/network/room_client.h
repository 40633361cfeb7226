#pragma once
// The game's client of the room service (docs/protocol.md): connect to the nearest region
// with a game version, create, join or join-random rooms, room properties, the master
// client, room messages, network objects and their motion, ping and connection state.
//
// Single-threaded: every call and every event (room_events.h) is on the game's main loop;
// Service() does the network work and delivers what arrived. With no servers configured the
// client tries the loopback default port and, if nothing answers, hosts the service in this
// process (on its own thread) and plays there; other games on this machine then join it.
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/network/connection_state.h"
#include "platform/network/online_settings.h"
#include "platform/network/room_events.h"
#include "platform/network/wire/limits.h"
#include "platform/network/wire/packets.h"

struct _ENetHost;
struct _ENetPeer;

namespace flipstick::net {

class LocalServiceHost;

struct RoomOptions {
  std::string name;  // empty: the service names the room
  uint8_t maxPlayers = 2;
  Properties properties;
  std::vector<std::string> lobbyProperties;  // names of properties join-random may match
  bool open = true;
  bool visible = true;
};

enum class MessageTarget : uint8_t {
  All,          // every peer in the room now, the sender first (inside the send)
  AllBuffered,  // the same, and kept by the room for players who join later
};

class RoomClient {
 public:
  explicit RoomClient(OnlineSettings settings);
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  void SetListener(RoomEvents* events) { events_ = events; }

  // Pings every configured region and plays on the one with the lowest round trip.
  void ConnectToBestRegion(const std::string& gameVersion);
  void Disconnect();
  // The network work of one frame: sends, receives, delivers events, writes motion when due.
  void Service();

  ConnectionState state() const { return state_; }
  const char* stateName() const { return StateName(state_); }
  bool connected() const;  // to a server, in a room or not
  bool inRoom() const { return state_ == ConnectionState::Joined; }
  int roundTripMs() const;
  const std::string& server() const { return serverAddress_; }  // "host:port" in use

  // Rooms. Results come as events; a call in the wrong state does nothing and returns false.
  bool CreateRoom(const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  bool JoinRandomRoom(const Properties& expected, uint8_t expectedMaxPlayers, MatchingMode mode);
  bool LeaveRoom();
  bool SetRoomProperties(const Properties& changes);
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);

  // The room this client is in (empty values outside a room).
  const std::string& roomName() const { return room_.name; }
  uint8_t roomMaxPlayers() const { return room_.maxPlayers; }
  bool roomOpen() const { return room_.open; }
  bool roomVisible() const { return room_.visible; }
  const Properties& roomProperties() const { return room_.properties; }
  const std::vector<std::string>& roomLobbyProperties() const { return room_.lobbyProperties; }
  int playerCount() const { return static_cast<int>(room_.actors.size()); }
  const std::set<int32_t>& actors() const { return room_.actors; }
  int32_t localActor() const { return room_.actor; }
  int32_t masterActor() const { return room_.master; }
  bool isMasterClient() const { return inRoom() && room_.actor == room_.master; }

  // Room messages, addressed to a live view (a scene view 1..99999 or a network object).
  // The sender's own OnRoomMessage runs before this returns.
  bool SendRoomMessage(int32_t viewId, const std::string& name, std::vector<Value> arguments, MessageTarget target);

  // Network objects. Instantiate gives the object a view id from this actor's range, runs the
  // game's OnInstantiate at once (with `local` set) and returns the object's description;
  // nothing when not in a room, or room-owned and not the master client.
  std::optional<NetworkObjectInfo> Instantiate(const std::string& templatePath, const Vector3& position,
                                               const Quaternion& rotation, uint8_t group, bool roomOwned);
  // Allowed for the owner, and for the master client on room-owned objects; runs the game's
  // OnDestroy at once.
  bool Destroy(int32_t viewId);
  const NetworkObjectInfo* FindObject(int32_t viewId) const;
  // Whether this client writes the object's motion and may destroy it.
  bool Controls(int32_t viewId) const;

  // Motion: every 1/serializationRate seconds the client calls OnSerialize, where the game
  // writes a record for each object it controls; records go out unreliable and sequenced.
  void WriteMotion(int32_t viewId, std::string bytes);
  void SetSendRate(int perSecond);
  void SetSerializationRate(int perSecond);
  int sendRate() const { return sendRate_; }

  // Interest groups: this client receives the motion and room messages of objects in group 0
  // and in the groups it subscribed to (kept across rooms and connections); on subscribing it
  // gets the room's buffered messages of those groups. Objects themselves reach everyone.
  void SetInterestGroups(const std::vector<uint8_t>& unsubscribe, const std::vector<uint8_t>& subscribe);
  bool receivesGroup(uint8_t group) const { return interestGroups_[group]; }
  int serializationRate() const { return serializationRate_; }

 private:
  struct Region {
    std::string address;
    _ENetPeer* peer = nullptr;
    double startedAt = 0;
    double answeredAfter = -1;  // seconds; -1 while it has not answered
  };
  struct RoomState {
    std::string name;
    uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    std::set<int32_t> actors;
    int32_t actor = 0;
    int32_t master = 0;
    std::unordered_map<int32_t, NetworkObjectInfo> objects;
    int32_t nextView = 0;  // the last view id this actor gave out
    std::map<int32_t, uint32_t> lastMotion;  // sequence of the newest motion per sender
  };

  bool StartConnecting(const std::vector<std::string>& addresses);
  void ChooseRegion();
  void FailConnect(const char* cause);
  void LoseConnection(const char* cause);
  void HandOver(const Redirect& redirect);
  void AskWhereHandedOver();
  void HandlePacket(std::string_view bytes);
  void Handle(const ServerPacket& packet);
  bool Send(const ClientPacket& packet, uint8_t channel);
  void FlushMotion();
  static std::vector<uint8_t> GroupList(const std::bitset<kInterestGroups>& groups);
  void ResetRoom() { room_ = RoomState{}; }
  void CloseHost();

  OnlineSettings settings_;
  RoomEvents* events_ = nullptr;
  RoomEvents noEvents_;
  ConnectionState state_ = ConnectionState::Disconnected;
  std::string gameVersion_;
  _ENetHost* host_ = nullptr;
  _ENetPeer* server_ = nullptr;
  std::string serverAddress_;
  std::vector<Region> regions_;
  double connectDeadline_ = 0;
  bool usingLocalDefault_ = false;
  // Handed over to another node: the room to join there once welcomed (with the place held
  // for this client), or the room to create there; how many times in a row (a guard against
  // nodes that send each other round); and the node to go back to if that one does not answer.
  bool handingOver_ = false;
  Redirect handOver_;
  int handOvers_ = 0;
  std::string handOverFrom_;
  bool returning_ = false;
  bool joiningAtRandom_ = false;  // a failure is told as the join-random's, even after a move
  net::CreateRoom lastCreate_;    // made again where a handover leads
  bool triedHosting_ = false;
  std::unique_ptr<LocalServiceHost> localHost_;
  RoomState room_;
  int sendRate_ = 20;
  int serializationRate_ = 10;
  double nextSerialize_ = 0;
  double nextSend_ = 0;
  uint32_t motionSequence_ = 0;
  std::vector<MotionRecord> pendingMotion_;
  std::bitset<kInterestGroups> interestGroups_ = 1;  // group 0 always
};

}  // namespace flipstick::net
