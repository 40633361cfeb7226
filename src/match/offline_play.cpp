// The offline rules of the match manager: the player object of the selected skin, the level
// or endless start, the live counters and level wins, and the settling of an ended play
// (coins, records, level unlocks, the end panels).
#include "core/preference_keys.h"
#include "core/saturating.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "match/match_rules.h"
#include "platform/log/log.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "profile/sound_manager.h"
#include "throw/target_spawner.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

void MatchManager::ChooseSkinTemplate() {
  Engine& e = engine();
  Preferences& prefs = e.prefs();

  // The player object of the selected skin family and colour.
  const int mainId = prefs.GetInt(keys::kMainIDSkin);
  const int subId = prefs.GetInt(keys::kSubIDSkin);
  const SkinFamilies* skins = skins_.get();
  const std::vector<std::string>* family = skins ? skins->Family(mainId) : nullptr;
  if (family && subId >= 0 && subId < static_cast<int>(family->size())) {
    playerTemplate_ = (*family)[static_cast<size_t>(subId)];
  } else if (skins && skins->Family(0) && !skins->Family(0)->empty()) {
    // A stored skin outside the lists (a damaged or foreign store) plays the first skin
    // rather than leaving the scene without a player.
    log::Warning("skin ", mainId, "/", subId, " is not in the skin lists; playing the first skin");
    playerTemplate_ = skins->Family(0)->front();
  } else {
    log::Error("no skin list in scene \"", e.activeScene().name(), "\": no player object");
  }
}

void MatchManager::TakePlayer(Object& object) {
  if (const StartPoses* start = object.GetComponent<StartPoses>()) {
    const StartPoses::Pose pose = start->PoseFor(mode_.game);
    object.transform().set_position(pose.position);
    object.transform().set_rotation(FromEulerDegrees(pose.rotation));
  }
  player_ = object.GetComponent<ThrowObject>();
}

void MatchManager::SpawnOfflinePlayer() {
  ChooseSkinTemplate();
  if (playerTemplate_.empty()) return;
  if (Object* object = engine().Instantiate(playerTemplate_, Vec3(0.0f), kIdentityRotation)) TakePlayer(*object);
}

void MatchManager::ShowOfflineStart() {
  Preferences& prefs = engine().prefs();
  MatchHud* panels = hud();
  const std::string& offlineMode = prefs.GetString(keys::kOfflineMode);
  if (offlineMode == keys::kEndlessMode) {
    levelMode_ = false;
    if (panels) {
      panels->ShowPlayRow(false);
      panels->ShowBest(ValueLabel(mode_.game, StoredBest(prefs, mode_.game)));
    }
  } else if (offlineMode == keys::kLevelMode) {
    levelMode_ = true;
    const int level = CurrentLevel(prefs);
    if (panels) {
      panels->ShowPlayRow(true);
      panels->ShowLevel(level);
    }
    const float target = LevelTarget(mode_.game, level);
    if (mode_.is(GameMode::Racing)) roadLength_ = target;
    if (mode_.is(GameMode::Flipping)) flipTarget_ = target;
    if (mode_.is(GameMode::Destroy)) scoreTarget_ = target;
  }
}

void MatchManager::FollowOfflinePlay() {
  ThrowObject* thrown = player_.get();
  if (!thrown || thrown->state == PlayerState::Ended) return;
  const std::string& offlineMode = engine().prefs().GetString(keys::kOfflineMode);
  MatchHud* panels = hud();

  PlayResult sofar;
  sofar.distance = thrown->distance;
  sofar.flips = thrown->flips;
  sofar.seconds = thrown->survivalSeconds;
  sofar.score = destroyScore_;

  if (offlineMode == keys::kEndlessMode) {
    if (panels) panels->ShowLive(ValueLabel(mode_.game, PlayValue(mode_.game, sofar)));
  } else if (offlineMode == keys::kLevelMode && !mode_.is(GameMode::Survival)) {
    const float target = mode_.is(GameMode::Racing) ? roadLength_ : (mode_.is(GameMode::Flipping) ? flipTarget_ : scoreTarget_);
    if (panels) panels->SetBar(LevelProgress(mode_.game, sofar, target));
    // Racing is won at the goal; flipping and destroy in the frame their count reaches the target.
    if (!mode_.is(GameMode::Racing) && PlayValue(mode_.game, sofar) >= target) {
      thrown->won = true;
      thrown->EndPlay();
    }
  }
}

void MatchManager::PayCoins(int coins) {
  Preferences& prefs = engine().prefs();
  prefs.SetInt(keys::kCoin, SaturatingAdd(prefs.GetInt(keys::kCoin), coins));
}

void MatchManager::LifeLost(int) {
  if (MatchHud* panels = hud()) panels->StartRoutine(panels->FlashLifeLost());
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickWrong();
}

void MatchManager::PlayEnded(const PlayResult& result) {
  // Everything a play earns is saved together.
  Preferences::Batch saveTogether(engine().prefs());
  coins_ = PlayCoins(mode_.game, result);
  PayCoins(coins_);
  // Online the room decides places, rating and the end panel (the online flow).
  if (!mode_.online) SettleOfflinePlay(result);
}

void MatchManager::SettleOfflinePlay(const PlayResult& result) {
  Preferences& prefs = engine().prefs();
  if (mode_.is(GameMode::Destroy))
    if (TargetSpawner* spawner = TargetSpawner::Instance()) spawner->stopped = true;

  const float value = PlayValue(mode_.game, result);
  KeepBest(prefs, mode_.game, value);
  // Survival has no levels: always the endless panel.
  const bool level = prefs.GetString(keys::kOfflineMode) != keys::kEndlessMode && !mode_.is(GameMode::Survival);
  if (level && result.won) UnlockNextLevel(prefs);

  EndOfPlay end;
  end.levelMode = level;
  end.won = result.won;
  end.value = ValueLabel(mode_.game, value);
  end.best = ValueLabel(mode_.game, StoredBest(prefs, mode_.game));
  end.coins = coins_;
  if (MatchHud* panels = hud()) panels->ShowEnd(end);
  prefs.SetInt(keys::kCountRateGame, SaturatingAdd(prefs.GetInt(keys::kCountRateGame), 1));
}

}  // namespace flipstick
