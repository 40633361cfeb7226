/*
 * Builds the strings under which rooms are indexed and looked up. Publishing and searching share
 * Base, Term and EncodeValue, so a request's key matches a room's key byte for byte; a change to
 * one of these changes both sides together.
 */
#include "server/directory/directory_keys.h"

#include <cstdio>

namespace flipstick::server::directory_keys {

namespace {

// Size 0 means any and becomes a star: version 1.0 with 4 players gives fs:idx:1.0|4, otherwise
// fs:idx:1.0|*.
std::string Base(const std::string& gameVersion, uint8_t maxPlayers) {
  return std::string(kPrefix) + "idx:" + Escape(gameVersion) + "|" + (maxPlayers ? std::to_string(maxPlayers) : "*");
}

std::string Term(const std::string& name, const net::Value& value) { return "|" + Escape(name) + "=" + EncodeValue(value); }

}  // namespace

std::string Escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, because a negative char would pass the control-byte test and give a negative table
    // index.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '%' || c == '|' || c == '=') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string EncodeValue(const net::Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The type letter keeps equal-looking values apart: integer 1 is i1, float 1 is f1 and
        // true is b1.
        if constexpr (std::is_same_v<T, int32_t>) return "i" + std::to_string(v);
        else if constexpr (std::is_same_v<T, float>) {
          char text[32];
          std::snprintf(text, sizeof text, "f%.9g", static_cast<double>(v));  // round-trips every float
          return text;
        } else if constexpr (std::is_same_v<T, bool>) return v ? "b1" : "b0";
        else return "s" + Escape(v);
      },
      value);
}

std::string PropertyField(const std::string& name) { return "p:" + Escape(name); }

std::vector<std::string> IndexKeys(const RoomListing& room) {
  std::vector<std::string> keys;
  // A room with two lobby properties gets 2 * (1 + 2) = 6 keys.
  for (const uint8_t size : {room.maxPlayers, uint8_t{0}}) {
    const std::string base = Base(room.gameVersion, size);
    keys.push_back(base);
    for (const auto& [name, value] : room.lobbyProperties) keys.push_back(base + Term(name, value));
  }
  return keys;
}

std::string RequestIndexKey(const std::string& gameVersion, const net::JoinRandomRoom& request) {
  std::string key = Base(gameVersion, request.maxPlayers);
  if (!request.expected.empty()) key += Term(request.expected.begin()->first, request.expected.begin()->second);
  return key;
}

std::string CursorKey(const std::string& gameVersion, const net::JoinRandomRoom& request) {
  std::string key = std::string(kPrefix) + "cursor:" + Escape(gameVersion) + "|" + std::to_string(request.maxPlayers);
  // Takes in all expected properties, unlike the index key, so searches differing in a later one
  // keep separate positions.
  for (const auto& [name, value] : request.expected) key += Term(name, value);
  return key;
}

}  // namespace flipstick::server::directory_keys
