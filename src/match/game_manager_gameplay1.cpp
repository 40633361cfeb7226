/*
 * Drives a match from scene creation to its end, with the active scene's name picking the mode and
 * statusNetwork picking one of two paths. Offline, creation turns the stored skin and level into a
 * player object and a target, and each frame then compares the player's progress with that target.
 * Online, each frame steps on statusGame, and the countdown routine is what moves it from Start to
 * Playing. Both paths meet in mainPlayer, SetBar and the pause key. OfflineSetUp has to run before
 * the counters are fed, because it sets the targets they divide by.
 */
#include "match/game_manager_gameplay1.h"

#include <cmath>

#include "ads/ad_manager.h"
#include "core/labels.h"
#include "core/names.h"
#include "core/saturating.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/preference_keys.h"
#include "profile/sound_manager.h"
#include "throw/follow_camera.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {

constexpr float kBarWidth = 770.0f;
constexpr float kBarHeight = 40.0f;

// Compares whole names, case included, so "Gameplay1Multiplayer" does not match "Gameplay1".
bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}

// A reference that resolves to nothing is skipped, so a scene may leave out panels its mode does
// not use.
void SetActive(const Ref<Object>& object, bool active) {
  if (Object* o = object.get()) o->SetActive(active);
}

// The text is assigned only when it differs, because the counters call this every frame with a
// value that often has not changed.
void SetText(const Ref<Text>& label, std::string text) {
  if (Text* t = label.get(); t && t->text != text) t->text = std::move(text);
}

// The start pose of a player template in the offline scene `scene`, if the scene has one.
bool StartPose(const StartTransform& s, const std::string& scene, Vec3& position, Vec3& euler) {
  // The outputs are written only when a scene matches. On false they keep what the caller put
  // there, so the result has to be checked before they are used.
  if (scene == scenes::kRacing) {
    position = s.startPositionGameplay1;
    euler = s.startRotationGameplay1;
  } else if (scene == scenes::kFlipping) {
    position = s.startPositionGameplay2;
    euler = s.startRotationGameplay2;
  } else if (scene == scenes::kSurvival) {
    position = s.startPositionGameplay3;
    euler = s.startRotationGameplay3;
  } else if (scene == scenes::kDestroy) {
    position = s.startPositionGameplay4;
    euler = s.startRotationGameplay4;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// ---- creation and the first frame ----------------------------------------------------------

void GameManagerGameplay1::OnCreate() {
  // Pairs with ReleaseInstance in OnDestroy. It comes before the online return, so the manager is
  // registered in both kinds of match.
  TakeInstance();
  // The manager's own room messages go through its network view, which arrives with the room
  // service; until then `networkView` stays as the scene gives it.
  if (statusNetwork == StatusNetwork::Online) return;  // the room player manager spawns players
  OfflineSetUp();
}

// Reads the stored skin, mode and level once and turns them into the player object, the visible
// panels and the level's target. Later changes to those skin and level keys do not affect a match
// already set up, though the mode string is read again each frame.
void GameManagerGameplay1::OfflineSetUp() {
  Engine& e = engine();
  Preferences& prefs = e.prefs();
  const std::string& scene = e.activeScene().name();

  // The player object of the selected skin family and colour.
  const int mainId = prefs.GetInt(keys::kMainIDSkin);
  const int subId = prefs.GetInt(keys::kSubIDSkin);
  const ListSkin* skins = listSkin.get();
  // The family is looked up first and may be null, either because the scene has no skin list or
  // because the stored family has no entry.
  const std::vector<std::string>* family = skins ? skins->Family(mainId) : nullptr;
  // The sign is tested before the cast to size_t, since a negative stored value would otherwise
  // turn into a huge index.
  if (family && subId >= 0 && subId < static_cast<int>(family->size())) {
    playerOfflineGO = (*family)[static_cast<size_t>(subId)];
  } else if (skins && skins->Family(0) && !skins->Family(0)->empty()) {
    // A stored skin outside the lists (a damaged or foreign store) plays the first skin
    // rather than leaving the scene without a player.
    log::Warning("skin ", mainId, "/", subId, " is not in the skin lists; playing the first skin");
    playerOfflineGO = skins->Family(0)->front();
  } else {
    log::Error("no skin list in scene \"", scene, "\": no player object");
  }

  // The object is made at the origin and moved afterwards, because its start pose is stored in a
  // component on the object itself. A template without StartTransform, or a scene without a pose,
  // leaves it at the origin unrotated.
  if (!playerOfflineGO.empty()) {
    if (Object* player = e.Instantiate(playerOfflineGO, Vec3(0.0f), kIdentityRotation)) {
      Vec3 position{0.0f}, euler{0.0f};
      if (const StartTransform* start = player->GetComponent<StartTransform>();
          start && StartPose(*start, scene, position, euler)) {
        player->transform().set_position(position);
        player->transform().set_rotation(FromEulerDegrees(euler));
      }
      // If the object carries no ThrowObject this reference stays empty, and FeedOfflineCounters
      // then does nothing.
      mainPlayer = player->GetComponent<ThrowObject>();
    }
  }

  // A stored value that is neither mode leaves both panels as the scene has them and all targets
  // at 0.
  const std::string& mode = prefs.GetString(keys::kOfflineMode);
  if (mode == keys::kEndlessMode) {
    SetActive(levelModeUI, false);
    SetActive(endlessModeUI, true);
    if (scene == scenes::kRacing) {
      SetText(bestDistanceText, DistanceLabel(prefs.GetFloat(keys::kBestDistance)));
    } else if (scene == scenes::kFlipping) {
      SetText(bestCountFlippingText, std::to_string(prefs.GetInt(keys::kBestScore)));
    } else if (scene == scenes::kSurvival) {
      SetText(bestTimeSurvivalText, ClockLabel(prefs.GetFloat(keys::kBestTime)));
    } else if (scene == scenes::kDestroy) {
      SetText(bestCountScoreText, std::to_string(prefs.GetInt(keys::kBestScoreGameplay4)));
    }
  } else if (mode == keys::kLevelMode) {
    SetActive(levelModeUI, true);
    SetActive(endlessModeUI, false);
    // Every later write of the end-panel coins lands on the level panel's label.
    coinEndGameText = coinEndGameLevelModeText;
    // Two lookups are chained: the stored game type picks which CurrentLevel key to read. With
    // type 1 the level comes from "CurrentLevel1".
    const int level = prefs.GetInt(keys::CurrentLevel(prefs.GetInt(keys::kTypeGame)));
    // Stored levels count from 0 and the label from 1, so level 0 reads "LEVEL 1". The sum is done
    // in 64 bits because the largest stored int would overflow when 1 is added.
    SetText(levelText, "LEVEL " + std::to_string(int64_t{level} + 1));
    if (scene == scenes::kRacing) {
      // Level 0 gives a road of 20 units and level 4 one of 40. The bar divides by this length
      // less 2, so it fills at 18 and 38.
      roadDistance = 5.0f * static_cast<float>(level) + 20.0f;
    } else if (scene == scenes::kFlipping) {
      // Level 0 asks for 2 flips and level 3 for 5. The target is a float so that the bar's
      // division keeps its fraction.
      maxCountFlipping = static_cast<float>(level) + 2.0f;
    } else if (scene == scenes::kDestroy) {
      // Level 0 asks for a score of 5, and each further level for one more.
      maxCountScore = static_cast<float>(level) + 5.0f;
    }
  }
}

void GameManagerGameplay1::OnStart() {
  const std::string& scene = engine().activeScene().name();
  // Timed online modes: the bar shows the match clock and starts empty.
  if (scene == scenes::kFlippingOnline || scene == scenes::kDestroyOnline) SetBar(0.0f);
  // The fade is started here rather than in OnCreate, and it runs in online scenes too.
  StartRoutine(TranstationStartScene(1.0f));
  if (AdManager* ads = AdManager::Instance()) ads->RequestRewardAdNormal();
}

// ---- every frame ---------------------------------------------------------------------------

void GameManagerGameplay1::OnFrame() {
  const std::string& scene = engine().activeScene().name();
  if (statusNetwork == StatusNetwork::Online) {
    // The racing bar follows the local player in every match state.
    if (progressBar && scene == scenes::kRacingOnline)
      if (ThrowObject* player = mainPlayer.get()) SetBar(player->distance / (roadDistance - 2.0f));
    OnlineFrame();
    return;
  }
  // Reached only offline, where no other player shares the clock, so the pause key may stop game
  // time.
  HandlePauseKey(true);
  FeedOfflineCounters();
}

// Shows progress for the current mode: endless play writes a number to a label, level play fills
// the bar. Flipping and destroy levels are also won here, by marking the player as finished.
void GameManagerGameplay1::FeedOfflineCounters() {
  ThrowObject* player = mainPlayer.get();
  // Once the player has ended, the labels and bar keep their last values. This also means the win
  // below is recorded once, since the next frame returns here.
  if (!player || player->statusPlayer == StatusPlayer::End) return;
  const std::string& scene = engine().activeScene().name();
  const std::string& mode = engine().prefs().GetString(keys::kOfflineMode);
  const bool endless = mode == keys::kEndlessMode;
  const bool level = mode == keys::kLevelMode;

  if (scene == scenes::kRacing) {
    if (endless) SetText(distanceText, DistanceLabel(player->distance));
    // The goal stands 2 units short of the road's end.
    if (level) SetBar(player->distance / (roadDistance - 2.0f));
  } else if (scene == scenes::kFlipping) {
    if (endless) SetText(countFlippingText, std::to_string(player->countFlipping));
    if (level) {
      // With a target of 3, two flips give 2 / 3 and a bar about 513 units wide. The cast matters:
      // dividing whole numbers would show nothing until the target was met.
      SetBar(static_cast<float>(player->countFlipping) / maxCountFlipping);
      if (static_cast<float>(player->countFlipping) >= maxCountFlipping) {
        player->isWin = true;
        player->statusPlayer = StatusPlayer::End;
      }
    }
  } else if (scene == scenes::kSurvival) {
    // Survival has no level branch, so in level mode neither a label nor the bar is written for
    // it.
    if (endless) SetText(timeSurvivalText, ClockLabel(player->timeSurvival));
  } else if (scene == scenes::kDestroy) {
    if (endless) SetText(countScoreText, std::to_string(countScoreGameplay4));
    if (level) {
      // The destroy score is kept on this manager, while the distance, flips and survival time are
      // read from the player.
      SetBar(static_cast<float>(countScoreGameplay4) / maxCountScore);
      if (static_cast<float>(countScoreGameplay4) >= maxCountScore) {
        player->isWin = true;
        player->statusPlayer = StatusPlayer::End;
      }
    }
  }
}

// The key opens the panel and does not toggle it: a second press leaves it open, and ResumeGame is
// what closes it.
void GameManagerGameplay1::HandlePauseKey(bool stopTime) {
  if (!engine().input().BackPressed()) return;
  SetActive(pauseGamePanel, true);
  if (stopTime) engine().clock().set_timeScale(0.0f);
  PlayClick();
}

// Runs the branch of the current match state. Start and End can last many frames, so their
// one-time work sits behind the onceTime flags.
void GameManagerGameplay1::OnlineFrame() {
  switch (statusGame) {
    case StatusGame::Nothing:
      HandlePauseKey(false);
      break;
    case StatusGame::SearchingForPlayer: {
      HandlePauseKey(false);
      // Adds up frame times, so the clock shows time spent in this state and not time since the
      // scene loaded.
      timeSearching += engine().clock().delta();
      SetText(timeSearchingText, ClockLabel(timeSearching));
      SetText(statusNetworkText, "SEARCHING FOR PLAYER [" + std::to_string(RoomPlayerCount()) + "/" +
                                     std::to_string(engine().prefs().GetInt(keys::kSizeRoom)) + "]" +
                                     GetConnectingDots());
      break;
    }
    case StatusGame::Start:
      // The countdown takes about two seconds and the state stays Start throughout. Without this
      // flag every frame would start another countdown.
      if (onceTime1) {
        onceTime1 = false;
        // The pause panel is closed only if it is open, so a player who never paused does not hear
        // the resume click.
        if (Object* pause = pauseGamePanel.get(); pause && pause->activeSelf()) ResumeGame();
        StartRoutine(HandleStatusGameStart());
        CloseRoom();
      }
      break;
    case StatusGame::Playing:
      // Frame times build up until they pass 0.2 s. At 0.06 s a frame, the fourth frame reaches
      // 0.24 s and runs the tick, and the count then restarts from 0.
      timeHandleOnline += engine().clock().delta();
      if (timeHandleOnline > 0.2f) {
        RunOnlineTick();
        timeHandleOnline = 0.0f;  // the excess is dropped: ticks are at least 0.2 s apart
      }
      break;
    case StatusGame::End:
      // The state stays End afterwards, so the flag keeps the match from being counted again on
      // each later frame.
      if (onceTime2) {
        onceTime2 = false;
        StartRoutine(HandleStatusGameEnd());
        Preferences& prefs = engine().prefs();
        // The stored count can be any 32-bit value, so the addition stops at the largest int and
        // does not wrap.
        prefs.SetInt(keys::kCountRateGame, SaturatingAdd(prefs.GetInt(keys::kCountRateGame), 1));
        // With the target cleared, the camera no longer has the player to follow once the match is
        // over.
        if (FollowCamera* follow = cameraFollow.get()) follow->target = nullptr;
      }
      break;
  }
}

std::string GameManagerGameplay1::GetConnectingDots() const {
  // 0..3 groups, one more every third of a second.
  const int n = static_cast<int>(std::floor(std::fmod(engine().clock().timeSinceSceneLoad() * 3.0f, 4.0f)));
  std::string dots;
  for (int i = 0; i < n; ++i) dots += " .";
  return dots;
}

void GameManagerGameplay1::SetBar(float fraction) {
  // NaN (an unset target) reads as empty rather than poisoning the widget's layout.
  const float t = std::isnan(fraction) ? 0.0f : (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
  // The size is stored even when the scene has no bar, so the value can still be read through the
  // field table. A fraction of 0.25 gives 192.5 x 40.
  vectorBarHandle = Vec2(kBarWidth * t, kBarHeight);
  if (Image* bar = progressBar.get())
    if (WidgetRect* rect = bar->GetComponent<WidgetRect>()) rect->sizeDelta = vectorBarHandle;
}

// ---- the online countdown and end ------------------------------------------------------------

Routine GameManagerGameplay1::HandleStatusGameStart() {
  // The three waits add up to 2 s, with "READY" showing for the middle one. The player cannot be
  // set to Playing by this routine before they have all passed.
  co_await WaitSeconds{0.5f};
  SetActive(timeSearchingForPlayer, false);
  SetText(statusNetworkText, "READY");
  co_await WaitSeconds{1.0f};
  SetText(statusNetworkText, "START");
  co_await WaitSeconds{0.5f};
  // The search panel's parent is destroyed, taking everything grouped under it along. Only a panel
  // without a parent is destroyed by itself.
  if (Object* searching = timeSearchingForPlayer.get()) {
    Transform* parent = searching->transform().parent();
    engine().Destroy(parent ? &parent->object() : searching);
  }
  // Nothing is awaited between these two writes, so the player and the match enter Playing in the
  // same step.
  if (ThrowObject* player = mainPlayer.get()) player->statusPlayer = StatusPlayer::Playing;
  statusGame = StatusGame::Playing;
}

Routine GameManagerGameplay1::HandleStatusGameEnd() {
  // Placement, rating and the online end panel come with the room service.
  co_return;
}

// Stores the score sent, replacing the old one rather than adding to it. The id is range-checked
// because it arrives in a message and is used as an index.
void GameManagerGameplay1::GetScoreGameplay4(int id, int score) {
  if (id >= 0 && id < static_cast<int>(listCountScoreGameplay4.size()))
    listCountScoreGameplay4[static_cast<size_t>(id)] = score;
}

// ---- pause, restart, exit and the fade-in --------------------------------------------------

void GameManagerGameplay1::PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

// Hides the panel, then lets the routine bring back the time scale that an offline pause set to 0.
// Online the scale was not changed by the pause, so the loop normally has nothing to do.
void GameManagerGameplay1::ResumeGame() {
  PlayClick();
  SetActive(pauseGamePanel, false);
  StartRoutine(ReturnTimeScaleNormal());
}

// The exact float comparison can succeed because the value written is exactly 1. When the scale is
// already 1 the loop body is skipped.
Routine GameManagerGameplay1::ReturnTimeScaleNormal() {
  // Sets the scale back once per frame for as long as something else keeps changing it.
  while (engine().clock().timeScale() != 1.0f) {
    engine().clock().set_timeScale(1.0f);
    co_await NextFrame{};
  }
}

// The exit may come from a paused match, so the time scale is restored as well; otherwise a scale
// of 0 would carry over.
void GameManagerGameplay1::ExitGame() {
  Disconnect();
  PlayClick();
  engine().LoadScene(scenes::kMenu);
  StartRoutine(ReturnTimeScaleNormal());
}

void GameManagerGameplay1::RestartGame() {
  PlayClick();
  // The name is copied, not referenced, so it does not depend on the active scene while that scene
  // is being replaced.
  const std::string scene = engine().activeScene().name();
  // An online or unknown scene is not reloaded here and gets just the click.
  if (IsOneOf(scene, {"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4", "Gameplay5"})) engine().LoadScene(scene);
}

// Leaves the room before reloading, so the new scene does not begin inside the old match. An
// offline scene name reloads nothing.
void GameManagerGameplay1::RestartGameOnlineMode() {
  PlayClick();
  Disconnect();
  const std::string scene = engine().activeScene().name();
  if (IsOneOf(scene, {"Gameplay1Multiplayer", "Gameplay2Multiplayer", "Gameplay3Multiplayer", "Gameplay4Multiplayer",
                      "Gameplay5Multiplayer"}))
    engine().LoadScene(scene);
}

Routine GameManagerGameplay1::TranstationStartScene(float time) {
  // Unscaled time, so the scene opens the same way whatever the time scale.
  const double start = engine().clock().unscaledTime();
  // The overlay has to start fully opaque, because the loop below takes an alpha of 0 as its sign
  // to finish.
  if (Image* overlay = bgTranstation.get()) {
    overlay->set_enabled(true);
    overlay->color = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  }
  // Waiting a frame lets the black overlay be drawn before it starts to thin.
  co_await NextFrame{};
  for (;;) {
    // The overlay is looked up again after each wait, since it may have been destroyed meanwhile;
    // the fade then just stops.
    Image* overlay = bgTranstation.get();
    if (!overlay) co_return;
    if (overlay->color.a > 0.0f) {
      const double elapsed = engine().clock().unscaledTime() - start;
      // With a time of 1 s, 0.25 s elapsed gives an alpha of 0.75. A time of 0 or less counts as
      // finished, which avoids the division.
      const float t = time > 0.0f ? static_cast<float>(elapsed / time) : 1.0f;
      overlay->color = Vec4(0.0f, 0.0f, 0.0f, 1.0f - (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)));
      co_await NextFrame{};
    } else {
      // Runs one frame after the alpha reached 0, and switches off an overlay that would otherwise
      // stay in place unseen.
      overlay->set_enabled(false);
      co_return;
    }
  }
}

// The choice of reward is stored before the ad is shown, so it is already in place when the reward
// is handled. Here 1 selects coins and 0 would select a skin trial.
void GameManagerGameplay1::WatchAdsX5Coin() {
  // The ad manager pays five times the match's coins about a second after the reward.
  engine().prefs().SetInt(keys::kVideoAdRewarded, 1);
  if (AdManager* ads = AdManager::Instance()) ads->ShowRewardAdNormal();
}

// ---- room service hooks ----------------------------------------------------------------------

int GameManagerGameplay1::RoomPlayerCount() const { return 0; }
void GameManagerGameplay1::CloseRoom() {}
void GameManagerGameplay1::Disconnect() {}
void GameManagerGameplay1::RunOnlineTick() {}

// ---- the field table -----------------------------------------------------------------------

void GameManagerGameplay1::Describe(TypeBuilder<GameManagerGameplay1>& t) {
  using G = GameManagerGameplay1;
  // Each string is the name its member is reached by, so renaming one side does not rename the
  // other. The onceTime flags, the network view and the tick's working values are left out and
  // cannot be reached through this table.
  t.Field("statusNetwork", &G::statusNetwork)
      .Field("cameraFollow", &G::cameraFollow)
      .Field("firstPositionPlayer", &G::firstPositionPlayer)
      .Field("listSkin", &G::listSkin)
      .Field("explosionGO", &G::explosionGO)
      .Field("positionSpawnGameplay3", &G::positionSpawnGameplay3)
      .Field("listHeart", &G::listHeart)
      .Field("listCountScoreGameplay4", &G::listCountScoreGameplay4)
      .Field("pauseGamePanel", &G::pauseGamePanel)
      .Field("endGamePanel", &G::endGamePanel)
      .Field("endGameLevelMode", &G::endGameLevelMode)
      .Field("nextButtonGO", &G::nextButtonGO)
      .Field("restartButtonGO", &G::restartButtonGO)
      .Field("levelModeUI", &G::levelModeUI)
      .Field("endlessModeUI", &G::endlessModeUI)
      .Field("timeSearchingForPlayer", &G::timeSearchingForPlayer)
      .Field("spectatingPanel", &G::spectatingPanel)
      .Field("endGameMultiplayerPanel", &G::endGameMultiplayerPanel)
      .Field("distanceText", &G::distanceText)
      .Field("countFlippingText", &G::countFlippingText)
      .Field("timeSurvivalText", &G::timeSurvivalText)
      .Field("countScoreText", &G::countScoreText)
      .Field("bestDistanceText", &G::bestDistanceText)
      .Field("bestCountFlippingText", &G::bestCountFlippingText)
      .Field("bestTimeSurvivalText", &G::bestTimeSurvivalText)
      .Field("bestCountScoreText", &G::bestCountScoreText)
      .Field("distanceEndGameText", &G::distanceEndGameText)
      .Field("bestDistanceEndGameText", &G::bestDistanceEndGameText)
      .Field("countFlippingEndGameText", &G::countFlippingEndGameText)
      .Field("bestCountFlippingEndGameText", &G::bestCountFlippingEndGameText)
      .Field("timeSurvivalEndGameText", &G::timeSurvivalEndGameText)
      .Field("bestTimeSurvivalEndGameText", &G::bestTimeSurvivalEndGameText)
      .Field("countScoreEndGameText", &G::countScoreEndGameText)
      .Field("bestCountScoreEndGameText", &G::bestCountScoreEndGameText)
      .Field("coinEndGameText", &G::coinEndGameText)
      .Field("coinEndGameLevelModeText", &G::coinEndGameLevelModeText)
      .Field("resultLevelModeText", &G::resultLevelModeText)
      .Field("levelText", &G::levelText)
      .Field("statusNetworkText", &G::statusNetworkText)
      .Field("timeSearchingText", &G::timeSearchingText)
      .Field("coinEndGameMultiplayerText", &G::coinEndGameMultiplayerText)
      .Field("eloEndGameMultiplayerText", &G::eloEndGameMultiplayerText)
      .Field("positionEndGameMultiplayerText", &G::positionEndGameMultiplayerText)
      .Field("progressBar", &G::progressBar)
      .Field("bgTranstation", &G::bgTranstation)
      // Match state, readable by automation and settable for tests.
      .Field("statusGame", &G::statusGame)
      .Field("mainPlayer", &G::mainPlayer)
      .Field("playerOfflineGO", &G::playerOfflineGO)
      .Field("roadDistance", &G::roadDistance)
      .Field("maxCountFlipping", &G::maxCountFlipping)
      .Field("maxCountScore", &G::maxCountScore)
      .Field("countScoreGameplay4", &G::countScoreGameplay4)
      .Field("timeSearching", &G::timeSearching)
      .Field("vectorBarHandle", &G::vectorBarHandle)
      .Field("maxTime", &G::maxTime)
      .Field("timeGameplayMultiplayer", &G::timeGameplayMultiplayer)
      .Call("ResumeGame", &G::ResumeGame)
      .Call("ExitGame", &G::ExitGame)
      .Call("RestartGame", &G::RestartGame)
      .Call("RestartGameOnlineMode", &G::RestartGameOnlineMode)
      .Call("WatchAdsX5Coin", &G::WatchAdsX5Coin);
}

}  // namespace flipstick
