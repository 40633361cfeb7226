// The online tick of the match manager, at least 0.2 s apart while an online match is played:
// it tidies the room's list of players, orders them by the mode's measure, tells the others
// the local player's place (racing) or score (destroy), turns the camera to a player still in
// play once the local play is over (racing, flipping), decides whether the local player ends
// the match, and on the master client advances the match clock of the timed modes (flipping,
// destroy). Each peer decides only for its own player; every end goes to every peer.
#include <algorithm>

#include "match/match_hud.h"
#include "match/match_manager.h"
#include "online/network_view.h"
#include "online/room_players.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "throw/follow_camera.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
// The spectating camera waits this long after the local play ends before it turns away.
constexpr float kSpectateDelay = 1.0f;
// The lowest the racing camera goes, so the road never fills the frame from below.
constexpr float kRacingCameraFloor = -0.08999991f;

Object* ChildOf(const ThrowObject& player, const char* name) {
  Transform* child = player.transform().Find(name);
  return child ? &child->object() : nullptr;
}
}  // namespace

void MatchManager::RunOnlineTick() {
  switch (mode_.game) {
    case GameMode::Racing: TickRacing(); break;
    case GameMode::Flipping: TickFlipping(); break;
    case GameMode::Survival: TickSurvival(); break;
    case GameMode::Destroy: TickDestroy(); break;
  }
}

std::vector<ThrowObject*> MatchManager::RoomThrowers() const {
  std::vector<ThrowObject*> players;
  if (const RoomPlayers* room = RoomPlayers::Of(engine()))
    for (const Ref<Object>& entry : room->players())
      if (Object* o = entry.get())
        if (ThrowObject* thrown = o->GetComponent<ThrowObject>()) players.push_back(thrown);
  return players;
}

Standing MatchManager::StandingOf(const ThrowObject& player, int index) const {
  Standing s;
  s.state = player.state;
  s.local = &player == player_.get();
  s.index = index;
  switch (mode_.game) {
    case GameMode::Racing: s.value = player.distance; break;
    case GameMode::Flipping: s.value = static_cast<float>(player.flips); break;
    case GameMode::Survival: s.value = static_cast<float>(player.deaths); break;
    // The local score is the match's own; the others' as the room last said.
    case GameMode::Destroy: s.value = static_cast<float>(s.local ? destroyScore_ : player.destroyScore); break;
  }
  return s;
}

std::vector<Standing> MatchManager::Standings(const std::vector<ThrowObject*>& players) const {
  std::vector<Standing> standings;
  for (size_t i = 0; i < players.size(); ++i) standings.push_back(StandingOf(*players[i], static_cast<int>(i)));
  return standings;
}

namespace {
int ListEntries(const Engine& engine) {
  const RoomPlayers* room = RoomPlayers::Of(engine);
  return room ? static_cast<int>(room->players().size()) : 0;
}

void DropFirstLeaver(const Engine& engine) {
  if (RoomPlayers* room = RoomPlayers::Of(engine)) room->DropFirstLeaver();
}
}  // namespace

void MatchManager::TickRacing() {
  DropFirstLeaver(engine());
  ThrowObject* local = player_.get();
  const std::vector<ThrowObject*> players = RoomThrowers();
  const std::vector<Standing> ordered = ByValueDescending(Standings(players));

  if (local && local->state != PlayerState::Waiting)
    if (const int place = PlaceOfLocal(ordered); place > 0 && place != sentPlace_) {
      if (RoomLink* room = RoomLink::Current())
        if (const auto id = ViewIdOf(local->object())) room->SendToAll(local->object(), "SyncPosition", {*id, place}, false);
      sentPlace_ = place;
    }
  if (RaceIsOver(SpectateOnceDone(players, ordered), ListEntries(engine()))) SendEndGame();
}

void MatchManager::TickFlipping() {
  DropFirstLeaver(engine());
  const std::vector<ThrowObject*> players = RoomThrowers();
  const std::vector<Standing> ordered = ByValueDescending(Standings(players));
  if (FlipsAreOver(SpectateOnceDone(players, ordered), ListEntries(engine()))) SendEndGame();
  if (state_ == MatchState::Playing) AdvanceMatchClockAsMaster();
}

void MatchManager::TickSurvival() {
  DropFirstLeaver(engine());
  ThrowObject* local = player_.get();
  const SurvivalTick tick = JudgeSurvival(Standings(RoomThrowers()), ListEntries(engine()));
  // Out of lives: this device's match is over; the others play on.
  if (tick.localOut) state_ = MatchState::Ended;
  if (tick.lastAlive && local) local->deaths = kSurvivalLives;  // the survivor takes first place
  if (tick.over) SendEndGame();
}

void MatchManager::TickDestroy() {
  ThrowObject* local = player_.get();
  if (local && local->state == PlayerState::Playing && local->isLocalPlayer && destroyScore_ != sentDestroyScore_) {
    if (RoomLink* room = RoomLink::Current())
      if (const auto id = ViewIdOf(local->object()))
        room->SendToAll(local->object(), "SyncScoreGameplay4", {*id, destroyScore_}, false);
    const RoomPlayers* players = RoomPlayers::Of(engine());
    SendFromManager("GetScoreGameplay4", {players ? players->localSlot() : -1, destroyScore_});
    sentDestroyScore_ = destroyScore_;
  }
  if (RoomScene* room = RoomScene::Of(engine()); room && room->connection().playerCount() == 1) SendEndGame();
  if (state_ == MatchState::Playing) AdvanceMatchClockAsMaster();
}

void MatchManager::AdvanceMatchClockAsMaster() {
  const RoomLink* room = RoomLink::Current();
  if (!room || !room->IsMasterClient()) return;
  // A new master goes on from the last time the old one sent.
  float clock = onlineSeconds_;
  const bool over = AdvanceMatchClock(clock, onlineMatchSeconds_);
  if (const auto id = ViewIdOf(object()))
    SendFromManager("SyncTime", {*id, clock});
  else
    SyncTime(0, clock);
  if (over) SendEndGame();
}

void MatchManager::SyncTime(int idView, float seconds) {
  const auto own = ViewIdOf(object());
  if (own.value_or(0) != idView) return;
  onlineSeconds_ = seconds;
  if (MatchHud* panels = hud()) panels->SetBar(onlineMatchSeconds_ > 0.0f ? seconds / onlineMatchSeconds_ : 1.0f);
}

std::vector<Standing> MatchManager::SpectateOnceDone(const std::vector<ThrowObject*>& players,
                                                     const std::vector<Standing>& byValue) {
  const ThrowObject* local = player_.get();
  if (!local || local->state != PlayerState::Ended) return byValue;
  const std::vector<Standing> playingFirst = StillPlayingFirst(byValue);
  Spectate(players, playingFirst);
  return ByValueDescending(playingFirst);
}

void MatchManager::Spectate(const std::vector<ThrowObject*>& players, const std::vector<Standing>& byValue) {
  spectateSeconds_ += kTickSeconds;
  if (spectateSeconds_ <= kSpectateDelay || byValue.empty()) return;
  ThrowObject* leader = players[static_cast<size_t>(byValue.front().index)];
  Object* point = ChildOf(*leader, "PositionCamera");
  FollowCamera* follow = followCamera_.get();
  if (!point || !follow || follow->target.get() == point) return;

  if (MatchHud* panels = hud()) panels->ShowSpectating(leader->playerName);
  if (mode_.is(GameMode::Racing)) {
    // The racing camera jumps beside the leader, at the depth of the leader's first view.
    Object* camera = follow->myTransform ? follow->myTransform.get() : &follow->object();
    const Vec3 p = point->transform().position();
    const Object* first = ChildOf(*leader, "FirstPositionCamera");
    const float z = first ? first->transform().position().z : camera->transform().position().z;
    camera->transform().set_position(Vec3(p.x + 2.0f, std::max(p.y, kRacingCameraFloor), z));
    camera->transform().set_rotation(kIdentityRotation);
  }
  follow->retakeOffset = true;
  follow->target = point;
}

void MatchManager::SendEndGame() {
  RoomLink* room = RoomLink::Current();
  ThrowObject* local = player_.get();
  Object* sender = local && ViewIdOf(local->object()) ? &local->object() : ViewIdOf(object()) ? &object() : nullptr;
  if (room && sender) {
    room->SendToAll(*sender, "SetEndGame", {}, false);
    return;
  }
  EndOnlineMatch();  // no room to tell: this device's match at least ends
}

void MatchManager::SendFromManager(std::string_view message, std::vector<RoomArg> args) {
  if (RoomLink* room = RoomLink::Current(); room && ViewIdOf(object())) room->SendToAll(object(), message, std::move(args), false);
}

}  // namespace flipstick
