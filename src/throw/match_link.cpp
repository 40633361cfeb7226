#include "throw/match_link.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "online/room_link.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
// One published match per engine: a process normally runs one engine, but the peers of a test
// room run several side by side and each must reach its own match. Outside any engine's frame
// the latest published match answers.
std::vector<std::pair<const Engine*, MatchLink*>> published;
}  // namespace

MatchLink* MatchLink::Current() {
  // The running engine's own; else one published outside every engine (a bare test).
  const Engine* running = Engine::Running();
  for (auto it = published.rbegin(); it != published.rend(); ++it)
    if (!running || it->first == running) return it->second;
  for (auto it = published.rbegin(); it != published.rend(); ++it)
    if (!it->first) return it->second;
  return nullptr;
}

void MatchLink::Publish(MatchLink* match) {
  const Engine* running = Engine::Running();
  std::erase_if(published, [&](const auto& entry) { return entry.first == running || entry.second == match; });
  published.emplace_back(running, match);
}

void MatchLink::Withdraw(MatchLink* match) {
  std::erase_if(published, [&](const auto& entry) { return entry.second == match; });
}

bool IsOnlineMatch() {
  const MatchLink* match = MatchLink::Current();
  return match && match->mode().online;
}

bool OwnsRoomObjects() {
  if (!IsOnlineMatch()) return true;
  const RoomLink* room = RoomLink::Current();
  return room && room->IsMasterClient();
}

}  // namespace flipstick
