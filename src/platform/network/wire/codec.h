#pragma once
// MessagePack encoding of the room protocol's packets (docs/protocol.md). Decoding checks
// every field's type and the size limits of limits.h; anything else (is the view live, may
// this actor do it) is the room's to judge.
#include <string>
#include <string_view>

#include "platform/network/wire/packets.h"

namespace flipstick::net {

std::string Encode(const ClientPacket& packet);
std::string Encode(const ServerPacket& packet);

// False, with a reason in `error` ("truncated", "argument 3: expected int, float, bool or
// string", ...), when `bytes` is not one well-formed packet of that direction.
bool Decode(std::string_view bytes, ClientPacket& packet, std::string& error);
bool Decode(std::string_view bytes, ServerPacket& packet, std::string& error);

}  // namespace flipstick::net
