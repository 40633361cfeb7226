#pragma once
// Numbers both ends of the room protocol agree on (docs/protocol.md, "Limits").
#include <cstddef>
#include <cstdint>

namespace flipstick::net {

// 2 adds Redirect (a cluster's nodes move a client to the node of its room); 3 makes interest
// groups filter motion and messages (SetInterestGroups). A node still serves protocol 1 and 2
// clients: it never hands a protocol 1 client over, and sends protocol 1 and 2 clients every
// group, as before.
inline constexpr uint32_t kProtocolVersion = 3;
inline constexpr uint32_t kOldestProtocolVersion = 1;

// ENet channels: room traffic is reliable and ordered, motion unreliable and sequenced.
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kMotionChannel = 1;
inline constexpr size_t kChannelCount = 2;

inline constexpr size_t kMaxPacketBytes = 4096;
inline constexpr size_t kMaxArguments = 16;
inline constexpr size_t kMaxStringBytes = 256;     // any string: names, arguments, properties
inline constexpr size_t kMaxProperties = 32;       // per room
inline constexpr size_t kMaxLobbyProperties = 32;  // names listed for matching
inline constexpr size_t kMaxMotionRecords = 64;    // per motion packet
inline constexpr size_t kInterestGroups = 256;     // groups 0..255; everyone is in group 0

// View ids: actor a owns [a * kViewsPerActor + 1, (a + 1) * kViewsPerActor - 1] for the objects
// it instantiates (owned or room-owned); ids 1 .. kViewsPerActor - 1 are the scene's own views,
// present in every room.
inline constexpr int32_t kViewsPerActor = 100000;
inline constexpr int32_t kMaxActorNumber = INT32_MAX / kViewsPerActor - 1;

}  // namespace flipstick::net
