#pragma once
// How the room directory is laid out in Redis (docs/scaling.md, "The directory in Redis"):
// key names and the text form of property values, shared by the C++ side and the scripts.
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/wire/packets.h"
#include "server/room/room_directory.h"

namespace flipstick::server::directory_keys {

// Every key starts with this; the scripts (directory_scripts.cpp) build the same names.
inline constexpr std::string_view kPrefix = "fs:";

// Percent-escapes the bytes that separate parts of a key ('|', '=', '%', spaces and control
// bytes), so no two different terms give the same key and no key holds a line break.
std::string Escape(std::string_view text);
// A property value with its type: "i42", "f0.5", "b1", "sText" (escaped).
std::string EncodeValue(const net::Value& value);
// The hash field of a lobby property in a room's entry.
std::string PropertyField(const std::string& name);

// The sorted sets a listed room is in, oldest first by creation: one for its version and
// size, one for its version and any size, and the same two again per lobby property.
std::vector<std::string> IndexKeys(const RoomListing& room);
// The one set a join-random request scans: its version, its size (or any) and its first
// expected property; the other expected properties are checked room by room.
std::string RequestIndexKey(const std::string& gameVersion, const net::JoinRandomRoom& request);
// Where serial matching remembers the last room it gave for these exact terms.
std::string CursorKey(const std::string& gameVersion, const net::JoinRandomRoom& request);

}  // namespace flipstick::server::directory_keys
