#include "match/match_manager.h"

#include "online/network_view.h"

#include "ads/ad_manager.h"
#include "core/names.h"
#include "core/saturating.h"
#include "match/match_hud.h"
#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "profile/game_speed.h"
#include "profile/sound_manager.h"
#include "throw/follow_camera.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

// ---- creation and the first frame ----------------------------------------------------------

void MatchManager::OnCreate() {
  TakeInstance();
  mode_ = MatchMode{game_, online_};
  Publish(this);
  // The restart buttons load this scene again: a copy kept ready makes that load cheap.
  engine().PrepareReload();
  if (NetworkView* view = GetComponent<NetworkView>(); view && mode_.online) {
    view->On("GetScoreGameplay4", this, &MatchManager::GetScoreGameplay4);
    view->On("SyncTime", this, &MatchManager::SyncTime);
    view->On("SetEndGame", this, &MatchManager::SetEndGame);
  }
  if (!mode_.online) {
    SpawnOfflinePlayer();
    ShowOfflineStart();
  }
}

void MatchManager::OnStart() {
  if (mode_.online) HandOverPlayerSpawn();
  MatchHud* panels = hud();
  // Timed online modes: the bar shows the match clock and starts empty.
  if (panels && mode_.online && (mode_.is(GameMode::Flipping) || mode_.is(GameMode::Destroy))) panels->SetBar(0.0f);
  if (panels) panels->StartRoutine(panels->FadeIn(1.0f));
  if (AdManager* ads = AdManager::Instance()) ads->RequestRewardAdNormal();
}

void MatchManager::OnDestroy() {
  // Leaving the scene (restart, exit) never carries a pause into the next one.
  game_speed::Normal(engine());
  Withdraw(this);
  ReleaseInstance();
}

MatchHud* MatchManager::hud() const { return GetComponent<MatchHud>(); }

ThrowObject* MatchManager::player() const { return player_.get(); }
void MatchManager::set_player(ThrowObject* player) { player_ = player; }

// ---- every frame ---------------------------------------------------------------------------

void MatchManager::OnFrame() {
  if (mode_.online) {
    OnlineFrame();
    return;
  }
  HandleBackKey();
  FollowOfflinePlay();
}

void MatchManager::HandleBackKey() {
  // The panel may have been closed by other means than RESUME: the pointer goes back with it.
  if (paused_ && hud() && hud()->pausePanel && !hud()->pauseShown()) paused_ = false;
  // The pause panel takes the pointer, as a widget takes a press that began on it: nothing
  // pressed, held or lifted while it is up reaches the thrown object, before or after resuming.
  if (paused_) engine().input().ClaimGesture();
  if (!engine().input().BackPressed()) return;
  // The end card is the last screen of a play: pausing under it would only show through.
  if (MatchHud* panels = hud(); panels && panels->endShown()) return;
  Pause(!mode_.online);
  PlayClick();
}

void MatchManager::Pause(bool stopTime) {
  if (MatchHud* panels = hud()) panels->ShowPause(true);
  paused_ = true;
  engine().input().ClaimGesture();
  if (stopTime) game_speed::Stop(engine());
}

// ---- pause, restart and exit ---------------------------------------------------------------

void MatchManager::PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

void MatchManager::ResumeGame() {
  PlayClick();
  if (MatchHud* panels = hud()) panels->ShowPause(false);
  paused_ = false;
  StartRoutine(ReturnToNormalSpeed());
}

Routine MatchManager::ReturnToNormalSpeed() {
  // Sets the scale back once per frame for as long as something else keeps changing it.
  while (game_speed::Stopped(engine())) {
    game_speed::Normal(engine());
    co_await NextFrame{};
  }
}

void MatchManager::ExitGame() {
  Disconnect();
  PlayClick();
  engine().LoadScene(scenes::kMenu);
}

void MatchManager::RestartGame() {
  PlayClick();
  // The restart buttons of the offline panels reload this very scene.
  if (!mode_.online) engine().LoadScene(engine().activeScene().name());
}

void MatchManager::RestartGameOnlineMode() {
  PlayClick();
  Disconnect();
  if (mode_.online) engine().LoadScene(engine().activeScene().name());
}

void MatchManager::WatchAdsX5Coin() {
  // Four more shares make five: the play's own share was paid when it ended.
  Ref<MatchManager> self = this;
  AdManager* ads = AdManager::Instance();
  if (!ads || coinsMultiplied_) return;
  ads->ShowRewarded(RewardKind::FiveTimesCoins, [self] {
    MatchManager* match = self.get();
    if (!match || match->coinsMultiplied_) return;
    match->coinsMultiplied_ = true;
    const int share = match->coins_;
    match->PayCoins(SaturateToInt32(int64_t{4} * share));
    match->coins_ = SaturateToInt32(int64_t{5} * share);
    if (MatchHud* panels = match->hud()) {
      panels->ShowEndCoins(match->mode_.online, match->coins_);
      panels->SpendRewardButtons();
    }
  });
}

void MatchManager::GetScoreGameplay4(int slot, int score) {
  if (slot >= 0 && slot < static_cast<int>(destroyScoresBySlot.size()))
    destroyScoresBySlot[static_cast<size_t>(slot)] = score;
}

// ---- the field table -----------------------------------------------------------------------

void MatchManager::Describe(TypeBuilder<MatchManager>& t) {
  using M = MatchManager;
  t.Field("mode", &M::game_)
      .Field("online", &M::online_)
      .Field("followCamera", &M::followCamera_)
      .Field("playerStart", &M::playerStart_)
      .Field("skins", &M::skins_)
      .Field("explosionTemplate", &M::explosionTemplate_)
      .Field("survivalSpawn", &M::survivalSpawn_)
      .Field("hearts", &M::hearts_)
      // Match state, readable by automation and settable for tests.
      .Field("state", &M::state_)
      .Field("player", &M::player_)
      .Field("playerTemplate", &M::playerTemplate_)
      .Field("levelMode", &M::levelMode_)
      .Field("roadLength", &M::roadLength_)
      .Field("flipTarget", &M::flipTarget_)
      .Field("scoreTarget", &M::scoreTarget_)
      .Field("destroyScore", &M::destroyScore_)
      .Field("coins", &M::coins_)
      .Field("paused", &M::paused_)
      .Field("destroyScoresBySlot", &M::destroyScoresBySlot)
      .Field("searchSeconds", &M::searchSeconds_)
      .Field("onlineSeconds", &M::onlineSeconds_)
      .Field("onlineMatchSeconds", &M::onlineMatchSeconds_)
      .Field("sentPlace", &M::sentPlace_)
      .Field("sentDestroyScore", &M::sentDestroyScore_)
      .Field("spectateSeconds", &M::spectateSeconds_)
      .Field("place", &M::place_)
      .Call("ResumeGame", &M::ResumeGame)
      .Call("ExitGame", &M::ExitGame)
      .Call("RestartGame", &M::RestartGame)
      .Call("RestartGameOnlineMode", &M::RestartGameOnlineMode)
      .Call("WatchAdsX5Coin", &M::WatchAdsX5Coin);
}

}  // namespace flipstick
