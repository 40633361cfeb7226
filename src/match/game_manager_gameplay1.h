#pragma once
// The match manager: one per gameplay scene. Offline it makes the player's object from the
// selected skin at the mode's start pose, shows the best value or the level, feeds the live
// counters and decides flipping and destroy level wins; it owns the scene's panels and labels.
// Online it runs the match states (searching, countdown, playing, end).
#include <string>
#include <vector>

#include "core/enums.h"
#include "core/instance.h"
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class FollowCamera;
class Image;
class ListSkin;
class NetworkView;
class Text;
class ThrowObject;

class GameManagerGameplay1 : public Component, public SingleInstance<GameManagerGameplay1> {
 public:
  // Scene settings and references.
  StatusNetwork statusNetwork = StatusNetwork::Offline;
  Ref<NetworkView> networkView;
  Ref<FollowCamera> cameraFollow;
  Vec3 firstPositionPlayer{0};
  Ref<ListSkin> listSkin;
  std::string explosionGO;  // template name of the explosion effect
  Ref<Object> positionSpawnGameplay3;
  std::vector<Ref<Object>> listHeart;
  std::vector<int> listCountScoreGameplay4;
  // Panels.
  Ref<Object> pauseGamePanel, endGamePanel, endGameLevelMode, nextButtonGO, restartButtonGO, levelModeUI,
      endlessModeUI, timeSearchingForPlayer, spectatingPanel, endGameMultiplayerPanel;
  // Labels: live counters, best values, offline end panels, level, online.
  Ref<Text> distanceText, countFlippingText, timeSurvivalText, countScoreText;
  Ref<Text> bestDistanceText, bestCountFlippingText, bestTimeSurvivalText, bestCountScoreText;
  Ref<Text> distanceEndGameText, bestDistanceEndGameText, countFlippingEndGameText, bestCountFlippingEndGameText,
      timeSurvivalEndGameText, bestTimeSurvivalEndGameText, countScoreEndGameText, bestCountScoreEndGameText,
      coinEndGameText, coinEndGameLevelModeText, resultLevelModeText;
  Ref<Text> levelText;
  Ref<Text> statusNetworkText, timeSearchingText, coinEndGameMultiplayerText, eloEndGameMultiplayerText,
      positionEndGameMultiplayerText;
  // Images.
  Ref<Image> progressBar;     // full size 770 x 40 interface units
  Ref<Image> bgTranstation;   // full-screen black overlay of the fade-in

  // Match state.
  StatusGame statusGame = StatusGame::Nothing;
  Ref<ThrowObject> mainPlayer;
  std::string playerOfflineGO;  // template the offline player object was made from
  float roadDistance = 0, maxCountFlipping = 0, maxCountScore = 0;
  int countScoreGameplay4 = 0;
  float timeSearching = 0;
  Vec2 vectorBarHandle{0};
  bool onceTime1 = true, onceTime2 = true;
  // Online tick.
  float timeHandleOnline = 0, timeStartFocusCamera = 0;
  int tempPosition = 0;
  float tempScore = 0;
  std::vector<Ref<ThrowObject>> listToOrder;
  float timeGameplayMultiplayer = 0;
  float maxTime = 90;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override { ReleaseInstance(); }

  std::string GetConnectingDots() const;
  // Sets the bar to 770 x clamp(fraction, 0, 1) by 40.
  void SetBar(float fraction);
  // Pause, restart, exit and the fade-in.
  void ResumeGame();
  void ExitGame();
  void RestartGame();
  void RestartGameOnlineMode();
  Routine ReturnTimeScaleNormal();
  Routine TranstationStartScene(float time);
  Routine HandleStatusGameStart();
  // The online end panel (place, coins, rating); arrives with the room service.
  Routine HandleStatusGameEnd();
  void WatchAdsX5Coin();
  // Room message: the destroy score of start slot `id` (an id outside the list is ignored).
  void GetScoreGameplay4(int id, int score);

  static void Describe(TypeBuilder<GameManagerGameplay1>& t);

 private:
  void OfflineSetUp();
  void FeedOfflineCounters();
  void OnlineFrame();
  // Escape (the phone's back key): the pause panel. Offline it also stops game time.
  void HandlePauseKey(bool stopTime);
  void PlayClick();
  // Hooks of the room service (matchmaking, room player manager); inert until it exists.
  int RoomPlayerCount() const;
  void CloseRoom();
  void Disconnect();
  void RunOnlineTick();
};

template <> struct EnumNames<StatusNetwork> {
  static constexpr std::array values{std::pair{StatusNetwork::Offline, "Offline"}, std::pair{StatusNetwork::Online, "Online"}};
};
template <> struct EnumNames<StatusGame> {
  static constexpr std::array values{std::pair{StatusGame::Nothing, "Nothing"},
                                     std::pair{StatusGame::SearchingForPlayer, "SearchingForPlayer"},
                                     std::pair{StatusGame::Start, "Start"}, std::pair{StatusGame::Playing, "Playing"},
                                     std::pair{StatusGame::End, "End"}};
};

}  // namespace flipstick
