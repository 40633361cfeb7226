#pragma once
// The match manager: one per gameplay scene, the owner of the match. The scene's data gives its
// mode (game mode and online flag), read once; every component that plays differently by mode
// asks it through MatchLink. Offline it makes the player's object from the selected skin at the
// mode's start pose and settles the play when it ends (offline_play.cpp: coins, records, level
// unlocks, the end panels); online it runs the match states (online_flow.cpp). Its pause is
// the only thing that stops game time, and it owns the scene's exits. Its HUD and panels are
// the MatchHud on the same object.
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/match_mode.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"
#include "throw/match_link.h"

namespace flipstick {

class FollowCamera;
class SkinFamilies;
class MatchHud;
class ThrowObject;

class MatchManager : public Component, public SingleInstance<MatchManager>, public MatchLink {
 public:
  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  // MatchLink.
  const MatchMode& mode() const override { return mode_; }
  MatchState state() const override { return state_; }
  Vec3 playerStart() const override { return playerStart_; }
  const std::string& playerTemplate() const override { return playerTemplate_; }
  const std::string& explosionTemplate() const override { return explosionTemplate_; }
  Object* survivalSpawn() const override { return survivalSpawn_.get(); }
  const std::vector<Ref<Object>>& hearts() const override { return hearts_; }
  float roadLength() const override { return roadLength_; }
  ThrowObject* player() const override;
  void set_player(ThrowObject* player) override;
  int destroyScore() const override { return destroyScore_; }
  void AddDestroyHit() override { ++destroyScore_; }
  void PlayEnded(const PlayResult& result) override;
  void LifeLost(int lost) override;
  void EndOnlineMatch() override { state_ = MatchState::Ended; }

  // Buttons of the pause and end panels.
  void ResumeGame();
  void ExitGame();
  void RestartGame();
  void RestartGameOnlineMode();
  // The end panel's rewarded video: five times this match's coins.
  void WatchAdsX5Coin();
  // Room message: the destroy score of start slot `slot` (a slot outside the room is ignored).
  void GetScoreGameplay4(int slot, int score);

  // The room service drives the online states (matchmaking, room player manager, messages).
  void set_state(MatchState state) { state_ = state; }
  // Online: the destroy scores of the room's start slots, sized by the room player manager.
  std::vector<int> destroyScoresBySlot;
  float searchSeconds() const { return searchSeconds_; }
  // " ." groups after the search status: 0..3, one more every third of a second.
  std::string ConnectingDots() const;

  // The coins this match paid (after a rewarded video, five times the play's).
  int coins() const { return coins_; }
  bool paused() const { return paused_; }

  static void Describe(TypeBuilder<MatchManager>& t);

 private:
  MatchHud* hud() const;
  void ChooseSkinTemplate();
  // The local player's object, moved to its start pose for the mode.
  void TakePlayer(Object& object);
  void SpawnOfflinePlayer();
  // Online the room's players are spawned by the scene's RoomPlayers, from the same skin.
  void HandOverPlayerSpawn();
  void ShowOfflineStart();
  void FollowOfflinePlay();
  void SettleOfflinePlay(const PlayResult& result);
  void PayCoins(int coins);
  // The back key opens the pause panel; offline it also stops game time. While the panel is up
  // it takes the game's pointer, so a swipe on the dimmed game throws nothing.
  void HandleBackKey();
  void Pause(bool stopTime);
  Routine ReturnToNormalSpeed();
  void PlayClick();

  // Online flow (online_flow.cpp).
  void OnlineFrame();
  Routine CountDown();
  Routine ShowOnlineEnd();
  // Hooks of the room service (matchmaking, room player manager); inert until it exists.
  int RoomPlayerCount() const;
  void CloseRoom();
  void Disconnect();
  void RunOnlineTick();

  // Scene settings.
  GameMode game_ = GameMode::Racing;
  bool online_ = false;
  Ref<FollowCamera> followCamera_;
  Vec3 playerStart_{0};
  Ref<SkinFamilies> skins_;
  std::string explosionTemplate_;
  Ref<Object> survivalSpawn_;
  std::vector<Ref<Object>> hearts_;

  // Match state.
  MatchMode mode_;
  MatchState state_ = MatchState::Idle;
  Ref<ThrowObject> player_;
  std::string playerTemplate_;  // the skin template the local player was made from
  bool levelMode_ = false;
  float roadLength_ = 0, flipTarget_ = 0, scoreTarget_ = 0;  // the level's target, by mode
  int destroyScore_ = 0;
  int coins_ = 0;
  bool coinsMultiplied_ = false;  // the play's five-fold coins were paid: once per play
  bool paused_ = false;

  // Online.
  float searchSeconds_ = 0;
  float sinceTick_ = 0;
  bool countdownStarted_ = false, endShown_ = false;
  float onlineSeconds_ = 0;
  float onlineMatchSeconds_ = 90;
};

}  // namespace flipstick
