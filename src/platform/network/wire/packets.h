#pragma once
// Every packet of the room protocol, as plain structs. The byte layout of each (a MessagePack
// array whose first element is the packet type) is in docs/protocol.md; codec.h turns these
// into bytes and back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/network/wire/value.h"

namespace flipstick::net {

enum class PacketType : uint8_t {
  // client to server
  Hello = 1,
  CreateRoom = 2,
  JoinRoom = 3,
  JoinRandomRoom = 4,
  LeaveRoom = 5,
  SetRoomProperties = 6,
  SendMessage = 7,
  Instantiate = 8,
  Destroy = 9,
  Motion = 10,
  SetInterestGroups = 11,  // protocol 3
  // server to client
  Welcome = 64,
  Refused = 65,
  Joined = 66,
  Failed = 67,
  ActorJoined = 68,
  ActorLeft = 69,
  MasterChanged = 70,
  RoomPropertiesChanged = 71,
  Instantiated = 72,
  Destroyed = 73,
  Message = 74,
  MotionRelay = 75,
  Left = 76,
  Redirect = 77,  // protocol 2
};

// Why an operation failed or a peer was dropped. Sent in Failed and Refused packets and as
// the ENet disconnect data.
enum class Reason : uint8_t {
  None = 0,
  NoMatch = 1,          // join random: no open room fits (the normal way to room creation)
  RoomFull = 2,
  RoomClosed = 3,
  RoomNotFound = 4,
  NameTaken = 5,
  NotInRoom = 6,
  AlreadyInRoom = 7,
  NotAllowed = 8,       // the actor may not do this (destroy another's object, ...)
  UnknownView = 9,      // the view id names no live view of the room
  BadViewId = 10,       // a new object's view id is outside the actor's range or taken
  CacheFull = 11,       // the room's cache of buffered entries is full
  BadValue = 12,        // a field out of range (room size 0, too many properties, ...)
  ProtocolMismatch = 13,
  ServerFull = 14,
  RateLimited = 15,
  Malformed = 16,
  HandshakeMissing = 17,
  ShuttingDown = 18,
  Timeout = 19,
  RoomsExhausted = 20,  // the room handed out every actor number it has
};

const char* ReasonName(Reason reason);

enum class MatchingMode : uint8_t { FillRoom = 0, SerialMatching = 1, RandomMatching = 2 };

using Vector3 = std::array<float, 3>;
using Quaternion = std::array<float, 4>;  // x, y, z, w

struct MotionRecord {
  int32_t viewId = 0;
  std::string bytes;  // opaque to the service: the owner's serialised state of the object
};

// ---- client to server
struct Hello {
  static constexpr PacketType kType = PacketType::Hello;
  uint32_t protocol = 0;
  std::string gameVersion;
};
struct CreateRoom {
  static constexpr PacketType kType = PacketType::CreateRoom;
  std::string name;  // empty: the service names the room
  uint8_t maxPlayers = 0;
  Properties properties;
  std::vector<std::string> lobbyProperties;
  bool open = true;
  bool visible = true;
  bool placed = false;  // protocol 2: a Redirect sent it to this node, so make it here
};
struct JoinRoom {
  static constexpr PacketType kType = PacketType::JoinRoom;
  std::string name;
  std::string ticket;  // protocol 2: the place a Redirect held for this client ("" none)
};
struct JoinRandomRoom {
  static constexpr PacketType kType = PacketType::JoinRandomRoom;
  Properties expected;
  uint8_t maxPlayers = 0;  // 0: any size
  MatchingMode mode = MatchingMode::FillRoom;
};
struct LeaveRoom {
  static constexpr PacketType kType = PacketType::LeaveRoom;
};
struct SetRoomProperties {
  static constexpr PacketType kType = PacketType::SetRoomProperties;
  Properties properties;  // merged into the room's
  std::optional<bool> open;
  std::optional<bool> visible;
};
struct SendMessage {
  static constexpr PacketType kType = PacketType::SendMessage;
  int32_t viewId = 0;
  std::string name;
  std::vector<Value> arguments;
  bool buffered = false;
};
struct Instantiate {
  static constexpr PacketType kType = PacketType::Instantiate;
  int32_t viewId = 0;
  std::string templatePath;
  Vector3 position{};
  Quaternion rotation{0, 0, 0, 1};
  uint8_t group = 0;
  bool roomOwned = false;
};
struct Destroy {
  static constexpr PacketType kType = PacketType::Destroy;
  int32_t viewId = 0;
};
struct Motion {
  static constexpr PacketType kType = PacketType::Motion;
  uint32_t sequence = 0;
  std::vector<MotionRecord> records;
};

// Protocol 3: which interest groups this client receives the motion and messages of (group 0
// always). Unsubscribed first, then subscribed.
struct SetInterestGroups {
  static constexpr PacketType kType = PacketType::SetInterestGroups;
  std::vector<uint8_t> unsubscribe;
  std::vector<uint8_t> subscribe;
};

// ---- server to client
struct Welcome {
  static constexpr PacketType kType = PacketType::Welcome;
  uint32_t protocol = 0;
  std::string node;
};
struct Refused {
  static constexpr PacketType kType = PacketType::Refused;
  Reason reason = Reason::None;
  std::string detail;
};
struct Joined {
  static constexpr PacketType kType = PacketType::Joined;
  std::string room;
  int32_t actor = 0;
  int32_t master = 0;
  uint8_t maxPlayers = 0;
  Properties properties;
  std::vector<std::string> lobbyProperties;
  bool open = true;
  bool visible = true;
  std::vector<int32_t> actors;  // everyone present, the joiner included, ascending
  bool created = false;         // this join made the room
};
struct Failed {
  static constexpr PacketType kType = PacketType::Failed;
  PacketType operation = PacketType::Hello;
  Reason reason = Reason::None;
  int32_t viewId = 0;  // the view the failed operation named, else 0
  std::string detail;
};
struct ActorJoined {
  static constexpr PacketType kType = PacketType::ActorJoined;
  int32_t actor = 0;
};
struct ActorLeft {
  static constexpr PacketType kType = PacketType::ActorLeft;
  int32_t actor = 0;
};
struct MasterChanged {
  static constexpr PacketType kType = PacketType::MasterChanged;
  int32_t actor = 0;
};
struct RoomPropertiesChanged {
  static constexpr PacketType kType = PacketType::RoomPropertiesChanged;
  Properties properties;  // the whole set
  bool open = true;
  bool visible = true;
};
struct Instantiated {
  static constexpr PacketType kType = PacketType::Instantiated;
  int32_t viewId = 0;
  int32_t owner = 0;    // 0: the room (controlled by the master client)
  int32_t creator = 0;
  std::string templatePath;
  Vector3 position{};
  Quaternion rotation{0, 0, 0, 1};
  uint8_t group = 0;
};
struct Destroyed {
  static constexpr PacketType kType = PacketType::Destroyed;
  int32_t viewId = 0;
};
struct Message {
  static constexpr PacketType kType = PacketType::Message;
  int32_t sender = 0;
  int32_t viewId = 0;
  std::string name;
  std::vector<Value> arguments;
};
struct MotionRelay {
  static constexpr PacketType kType = PacketType::MotionRelay;
  int32_t sender = 0;
  uint32_t sequence = 0;
  std::vector<MotionRecord> records;
};
struct Left {
  static constexpr PacketType kType = PacketType::Left;
};
// Protocol 2: the room asked for lives on another node (or a new room is to be made there):
// connect there and join it by name with the ticket (or create it there).
struct Redirect {
  static constexpr PacketType kType = PacketType::Redirect;
  std::string address;  // "host:port"
  std::string room;     // empty: create the room there (CreateRoom with placed)
  std::string ticket;   // the place held there for this client, for its JoinRoom
};

using ClientPacket = std::variant<Hello, CreateRoom, JoinRoom, JoinRandomRoom, LeaveRoom, SetRoomProperties,
                                  SendMessage, Instantiate, Destroy, Motion, SetInterestGroups>;
using ServerPacket = std::variant<Welcome, Refused, Joined, Failed, ActorJoined, ActorLeft, MasterChanged,
                                  RoomPropertiesChanged, Instantiated, Destroyed, Message, MotionRelay, Left, Redirect>;

}  // namespace flipstick::net
