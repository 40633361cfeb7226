#include "throw/match_link.h"

#include "online/room_link.h"

namespace flipstick {

namespace {
MatchLink* current = nullptr;
}

MatchLink* MatchLink::Current() { return current; }
void MatchLink::Publish(MatchLink* match) { current = match; }
void MatchLink::Withdraw(MatchLink* match) {
  if (current == match) current = nullptr;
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
