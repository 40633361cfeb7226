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
#include "match/online_rules.h"
#include "online/room_link.h"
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
  // Room message from the master client: the match clock of the timed modes, in seconds.
  void SyncTime(int idView, float seconds);
  // Room message "SetEndGame" through the manager's own view: sent when the local player has no
  // object to send it through (between a destroy-mode throw and its replacement).
  void SetEndGame() { EndOnlineMatch(); }
  // Quitting a started online match costs rating.
  void OnApplicationQuit() override;

  // The room service drives the online states (matchmaking, room player manager, messages).
  void set_state(MatchState state) { state_ = state; }
  // Online: the destroy scores of the room's start slots, sized by the room player manager.
  std::vector<int> destroyScoresBySlot;
  float searchSeconds() const { return searchSeconds_; }
  // The master client's match clock as this peer knows it, and the match length.
  float matchClock() const { return onlineSeconds_; }
  float matchSeconds() const { return onlineMatchSeconds_; }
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
  // The room went from under a match that was searching, counting down or playing (the
  // service dropped this client, or its network went): the match ends here at once.
  bool LostTheRoom() const;
  void EndForLostConnection();
  // The online tick (online_tick.cpp), at least 0.2 s apart while playing.
  void RunOnlineTick();
  void TickRacing();
  void TickFlipping();
  void TickSurvival();
  void TickDestroy();
  void AdvanceMatchClockAsMaster();
  // The player objects of the room's list, in list order (leavers skipped).
  std::vector<ThrowObject*> RoomThrowers() const;
  Standing StandingOf(const ThrowObject& player, int index) const;
  std::vector<Standing> Standings(const std::vector<ThrowObject*>& players) const;
  // Once the local play is over: spectates the leader still playing, and gives the standings
  // with those still playing first among equals; before that, `byValue` as it is.
  std::vector<Standing> SpectateOnceDone(const std::vector<ThrowObject*>& players, const std::vector<Standing>& byValue);
  // After the local play: follows the player leading among those still playing.
  void Spectate(const std::vector<ThrowObject*>& players, const std::vector<Standing>& byValue);
  // Through the local player's view (the manager's when it has none): ends the match everywhere.
  void SendEndGame();
  void SendFromManager(std::string_view message, std::vector<RoomArg> args);
  // The local player's finishing place, rating change and end panel (online_end.cpp).
  void SettleOnlineMatch();
  // A match ended by a lost connection: no place is decided and the rating stays.
  void SettleLostMatch();
  int LocalPlace() const;
  // Destroy mode: this peer's spent objects go before the end panel.
  void RemoveSpentObjects();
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
  float closedSeconds_ = 0;  // searching in a room another peer has closed
  float sinceTick_ = 0;
  bool countdownStarted_ = false, endShown_ = false;
  bool leavingRoom_ = false;     // this player left the room (exit, restart)
  bool connectionLost_ = false;  // the match ended because the room was lost
  bool playStarted_ = false;     // the countdown ended: the match was played
  float onlineSeconds_ = 0;        // the match clock (the master's; the others copy it)
  float onlineMatchSeconds_ = 90;  // the match length of the timed modes
  int sentPlace_ = 0;              // racing: the place last sent
  int sentDestroyScore_ = 0;       // destroy: the score last sent
  float spectateSeconds_ = 0;      // ticks' time since the local play ended
  int place_ = 0;                  // the final place, once the match has ended
};

}  // namespace flipstick
