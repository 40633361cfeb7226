/*
 * Finds rooms for players in an in-memory table of listings keyed by room name. Publishing
 * replaces the whole entry, and lookups return copies that later changes do not reach. A random
 * search filters with Matches, orders the survivors by creation serial and lets the requested mode
 * pick one; serial matching also remembers its last pick for each set of terms.
 */
#include "server/room/room_directory.h"

#include <algorithm>
#include <sstream>

namespace flipstick::server {

namespace {

// Bounds the memory of serial matching against clients that invent endless sets of terms.
constexpr size_t kMaxSerialCursors = 4096;

// One key per set of matching terms, so serial matching turns per kind of request.
std::string TermsKey(const std::string& gameVersion, const net::JoinRandomRoom& request) {
  std::ostringstream key;
  // Lengths show where a version or name ends even if it contains a separator: "1.0" for 4 players
  // starts "3:1.0|4".
  key << gameVersion.size() << ':' << gameVersion << '|' << int(request.maxPlayers);
  for (const auto& [name, value] : request.expected) {
    // The variant index keeps apart values of different types that print alike.
    key << '|' << name.size() << ':' << name << '=' << value.index() << ':';
    std::visit([&](const auto& v) { key << v; }, value);
  }
  return key.str();
}

}  // namespace

bool Matches(const RoomListing& room, const std::string& gameVersion, const net::JoinRandomRoom& request) {
  if (!room.open || !room.visible || room.players >= room.maxPlayers) return false;
  if (room.gameVersion != gameVersion) return false;
  // 0 accepts rooms of any size; otherwise the size must be equal, so a request for 4 does not
  // take a room for 8.
  if (request.maxPlayers != 0 && request.maxPlayers != room.maxPlayers) return false;
  for (const auto& [name, value] : request.expected) {
    const auto found = room.lobbyProperties.find(name);
    // A property the room does not list fails the match, just as a different value does.
    if (found == room.lobbyProperties.end() || found->second != value) return false;
  }
  return true;
}

void LocalRoomDirectory::Publish(const RoomListing& listing) { rooms_[listing.name] = listing; }

void LocalRoomDirectory::Withdraw(const std::string& name) { rooms_.erase(name); }

std::optional<RoomListing> LocalRoomDirectory::Find(const std::string& name) const {
  const auto found = rooms_.find(name);
  return found == rooms_.end() ? std::nullopt : std::optional<RoomListing>(found->second);
}

std::optional<RoomListing> LocalRoomDirectory::FindRandom(const std::string& gameVersion,
                                                          const net::JoinRandomRoom& request) {
  std::vector<const RoomListing*> candidates;
  for (const auto& [name, room] : rooms_)
    if (Matches(room, gameVersion, request)) candidates.push_back(&room);
  if (candidates.empty()) return std::nullopt;
  // Both the fill tie-break and the serial search below depend on this order.
  std::sort(candidates.begin(), candidates.end(),
            [](const RoomListing* a, const RoomListing* b) { return a->createdSerial < b->createdSerial; });

  switch (request.mode) {
    case net::MatchingMode::FillRoom: {
      // The fullest room; among equally full ones the oldest (candidates are oldest first).
      const RoomListing* best = candidates.front();
      for (const RoomListing* room : candidates)
        if (room->players > best->players) best = room;
      return *best;
    }
    case net::MatchingMode::SerialMatching: {
      // The next room after the one this kind of request got last, in creation order.
      if (serialCursor_.size() >= kMaxSerialCursors) serialCursor_.clear();
      // A new key starts at 0. The reference is taken after the possible clear, which would
      // otherwise leave it dangling.
      uint64_t& last = serialCursor_[TermsKey(gameVersion, request)];
      // With serials 3, 7 and 9 and a last pick of 7, this gives 9, then wraps to 3. Comparing by
      // greater-than keeps the place even when room 7 has gone.
      auto next = std::find_if(candidates.begin(), candidates.end(),
                               [&](const RoomListing* room) { return room->createdSerial > last; });
      const RoomListing* chosen = next != candidates.end() ? *next : candidates.front();
      last = chosen->createdSerial;
      return *chosen;
    }
    case net::MatchingMode::RandomMatching: {
      // Both bounds are inclusive; the early return for no candidates keeps the subtraction from
      // wrapping.
      std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
      return *candidates[pick(random_)];
    }
  }
  return std::nullopt;
}

}  // namespace flipstick::server
