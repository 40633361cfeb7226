// The online flow of the match manager: searching for players, the countdown, the match tick
// and the end. The room is reached through the engine's room scene; without one (a bare test
// engine) an online scene waits in its first state.
#include <cmath>

#include "core/preference_keys.h"
#include "core/saturating.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "match/match_rules.h"
#include "online/connection_labels.h"
#include "online/room_players.h"
#include "platform/room/room_scene.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "throw/follow_camera.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
// Longer than any delivery of the registrations that went out before a peer closed the room.
constexpr float kStartedElsewhereGrace = 1.0f;
}  // namespace

void MatchManager::OnlineFrame() {
  MatchHud* panels = hud();
  // The racing bar follows the local player in every match state.
  if (panels && mode_.is(GameMode::Racing))
    if (ThrowObject* thrown = player_.get()) {
      PlayResult sofar;
      sofar.distance = thrown->distance;
      panels->SetBar(LevelProgress(GameMode::Racing, sofar, roadLength_));
    }

  switch (state_) {
    case MatchState::Idle:
      HandleBackKey();
      // In a room: the search for players begins (the connection label stops on the same frame).
      if (const RoomScene* room = RoomScene::Of(engine()); room && room->connection().inRoom()) {
        state_ = MatchState::SearchingForPlayers;
        if (panels) panels->ShowSearchPanel();
      }
      break;
    case MatchState::SearchingForPlayers:
      HandleBackKey();
      searchSeconds_ += engine().clock().delta();
      // Every peer starts by itself once its own list holds the chosen number of players, or
      // when another has started it (only a start closes the room) and the players it counted
      // have had time to arrive here: one of them may have left first, and this peer would
      // otherwise wait in a closed room that nobody can join.
      if (RoomPlayers* players = RoomPlayers::Of(engine())) {
        const RoomScene* room = RoomScene::Of(engine());
        const bool closed = room && room->connection().inRoom() && !room->connection().roomOpen();
        closedSeconds_ = closed ? closedSeconds_ + engine().clock().delta() : 0.0f;
        if (players->full() || closedSeconds_ > kStartedElsewhereGrace) {
          players->Compact();
          state_ = MatchState::Starting;
          break;
        }
      }
      if (panels)
        panels->ShowSearch(searchSeconds_, RoomPlayerCount(), engine().prefs().GetInt(keys::kSizeRoom), ConnectingDots());
      break;
    case MatchState::Starting:
      if (!countdownStarted_) {
        countdownStarted_ = true;
        if (paused_) ResumeGame();
        StartRoutine(CountDown());
        CloseRoom();
      }
      break;
    case MatchState::Playing:
      sinceTick_ += engine().clock().delta();
      if (sinceTick_ > 0.2f) {
        RunOnlineTick();
        sinceTick_ = 0.0f;  // the excess is dropped: ticks are at least 0.2 s apart
      }
      break;
    case MatchState::Ended:
      if (!endShown_) {
        endShown_ = true;
        StartRoutine(ShowOnlineEnd());
        Preferences& prefs = engine().prefs();
        prefs.SetInt(keys::kCountRateGame, SaturatingAdd(prefs.GetInt(keys::kCountRateGame), 1));
        if (FollowCamera* follow = followCamera_.get()) follow->target = nullptr;
      }
      break;
  }
}

std::string MatchManager::ConnectingDots() const {
  return flipstick::ConnectingDots(engine().clock().timeSinceSceneLoad());
}

Routine MatchManager::CountDown() {
  co_await WaitSeconds{0.5f};
  if (MatchHud* panels = hud()) {
    panels->HideSearchPanel();
    panels->ShowStatus("READY");
  }
  co_await WaitSeconds{1.0f};
  if (MatchHud* panels = hud()) panels->ShowStatus("START");
  co_await WaitSeconds{0.5f};
  if (MatchHud* panels = hud()) panels->RemoveSearchGroup();
  // A peer that started first may have ended the match meanwhile: an end is final.
  if (state_ != MatchState::Starting) co_return;
  if (ThrowObject* thrown = player_.get()) thrown->state = PlayerState::Playing;
  state_ = MatchState::Playing;
}

void MatchManager::HandOverPlayerSpawn() {
  RoomPlayers* players = RoomPlayers::Of(engine());
  if (!players) return;
  ChooseSkinTemplate();
  players->playerTemplate = playerTemplate_;
  players->onSpawned = [self = Ref<MatchManager>(this)](Object& object) {
    if (MatchManager* match = self.get()) match->TakePlayer(object);
  };
}

int MatchManager::RoomPlayerCount() const {
  // The players announced in the room (a joiner counts once its object is known).
  const RoomPlayers* players = RoomPlayers::Of(engine());
  return players ? players->count() : 0;
}

void MatchManager::CloseRoom() {
  // No one joins a match that has started.
  if (RoomScene* room = RoomScene::Of(engine())) room->connection().SetRoomOpen(false);
}

void MatchManager::Disconnect() {
  // Leaving the scene leaves the room in any case (the room scene does it on every load);
  // this says so at once, so the others see the player go before the fade ends.
  if (RoomScene* room = RoomScene::Of(engine()); room && room->connection().inRoom()) room->connection().LeaveRoom();
}

}  // namespace flipstick
