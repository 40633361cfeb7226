/*
 * Keeps the published match and answers from it who decides: with no match the scene counts as
 * offline, and this peer owns room objects.
 */
#include "throw/match_link.h"

#include "online/room_link.h"
#include "platform/scene/per_engine.h"

namespace flipstick {

namespace {
PerEngine<MatchLink> published;
}  // namespace

MatchLink* MatchLink::Current() { return published.Current(); }
void MatchLink::Publish(MatchLink* match) { published.Set(match); }
void MatchLink::Withdraw(MatchLink* match) { published.Remove(match); }

bool IsOnlineMatch() {
  const MatchLink* match = MatchLink::Current();
  return match && match->mode().online;
}

bool OwnsRoomObjects() {
  if (!IsOnlineMatch()) return true;
  const RoomLink* room = RoomLink::Current();
  // Online without a room this is false, so owner-only work waits.
  return room && room->IsMasterClient();
}

}  // namespace flipstick
