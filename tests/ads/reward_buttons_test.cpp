// The five-fold coins buttons of the shipped gameplay scenes: pressable only while a video is
// ready, never when every load fails, and greyed out for good once their reward is paid.
#include <string>

#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "match/match_manager.h"
#include "platform/physics/physics_system.h"
#include "profile/menu_support.h"

namespace flipstick::testing {
namespace {

const char* const kScenes[] = {"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4"};
const char* const kPanels[] = {"Canvas/EndGamePanel", "Canvas/EndGameLevelMode"};

// A shipped gameplay scene over house ads that load in no time, or always fail.
struct SceneWithVideos : MenuEngine {
  SceneWithVideos(const std::string& scene, float failureRate) {
    InstallPhysics(*engine);
    HouseAdCreative creative;
    creative.name = "test";
    creative.title = "TEST";
    creative.duration = 5.0f;
    HouseAdsProvider::Install(*engine, {0.0f, failureRate}, {creative});
    EXPECT_TRUE(Load(scene));
    Frames(3);
    // The end panels as the end of a play shows them.
    for (const char* panel : kPanels) At(panel).SetActive(true);
    Frames(1);
  }
  bool Pressable(const char* panel) {
    const std::string path = std::string(panel) + "/Card/X5Button";
    return Shown(path) && Get<Button>(path).interactable;
  }
};

TEST(RewardButtons, FollowTheVideoInEveryGameplayScene) {
  for (const char* scene : kScenes) {
    SCOPED_TRACE(scene);
    {
      SceneWithVideos failing(scene, 1.0f);
      failing.Frames(120);
      for (const char* panel : kPanels) EXPECT_FALSE(failing.Pressable(panel)) << panel << ": no video loaded";
    }
    SceneWithVideos loading(scene, 0.0f);
    for (const char* panel : kPanels) EXPECT_TRUE(loading.Pressable(panel)) << panel << ": the scene asked for a video";
  }
}

TEST(RewardButtons, GreyOutOnceTheirRewardIsPaid) {
  SceneWithVideos game("Gameplay4", 0.0f);
  ASSERT_TRUE(game.Pressable(kPanels[0]));
  game.Get<MatchManager>("GameManager").WatchAdsX5Coin();
  game.Frames(1);
  for (const char* panel : kPanels) EXPECT_FALSE(game.Pressable(panel)) << "the video is on screen";
  game.Frames(60 * 7);  // the countdown, then the reward a second later
  AdManager* ads = AdManager::Instance();
  ASSERT_NE(ads, nullptr);
  ads->RequestRewardAdNormal();  // another video becomes ready
  game.Frames(2);
  ASSERT_TRUE(ads->videoReady());
  for (const char* panel : kPanels) EXPECT_FALSE(game.Pressable(panel)) << panel << ": its reward was paid";
}

}  // namespace
}  // namespace flipstick::testing
