// Rewarded videos through the real binary: a small scene with the run's AdManager and two
// buttons bound to it, driven as a QA script would: request, wait for the load, show, watch
// the countdown, close, and read the preference store; and a video over a match, which takes
// the player's swipes and back key until it is closed.
#include <filesystem>
#include <tuple>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

// The shipped settings and creatives, with a lab scene of our own.
void WriteLabContent(const TempDir& content) {
  const auto shipped = ShippedContentDir();
  std::filesystem::copy(shipped / "config.json", content.path() / "config.json");
  std::filesystem::copy(shipped / "ads", content.path() / "ads", std::filesystem::copy_options::recursive);
  content.Write("build.json", R"({"scenes": ["AdsLab", "Empty"]})");
  content.Write("scenes/Empty.json", R"({"objects": []})");
  content.Write("scenes/AdsLab.json", R"({"objects": [
    {"name": "Ads", "components": [{"type": "AdManager"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      {"name": "Request", "components": [{"type": "WidgetRect", "anchoredPosition": [0, 200]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Ads", "component": "AdManager", "call": "RequestRewardAdNormal"}]}]},
      {"name": "Watch", "components": [{"type": "WidgetRect", "anchoredPosition": [0, -200]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Ads", "component": "AdManager", "call": "ShowSkinTrialVideo"}]},
        {"type": "NeedsVideoButton"}]}]}]})");
}

const Json* Widget(const Json& ui, const std::string& path, const std::string& kind) {
  for (const auto& w : ui["widgets"])
    if (w["path"] == path && w["kind"] == kind) return &w;
  return nullptr;
}

Json Pref(AutomationClient& game, const std::string& key) {
  const Json prefs = game.Send({{"op", "prefs"}})["prefs"];
  return prefs.contains(key) ? prefs[key]["value"] : Json(nullptr);
}

TEST(AdsE2E, AWatchedVideoStartsASkinTrialAndClosingCleansUp) {
  TempDir data, content;
  WriteLabContent(content);
  const std::vector<std::string> args = {"--headless", "--data-dir", data.path().string(), "--content-dir",
                                         content.path().string(), "--seed", "1"};
  {
    AutomationClient game(args);
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "VideoAdRewarded"}, {"type", "int"}, {"value", 0}})["ok"], true);
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "MainIDSkin"}, {"type", "int"}, {"value", 4}})["ok"], true);
    ASSERT_EQ(game.Send({{"op", "clock"}, {"local", "12:00:00"}})["ok"], true);
    game.Send({{"op", "step"}, {"frames", 2}});
    Json ui = game.Send({{"op", "ui"}});
    ASSERT_NE(Widget(ui, "Canvas/Watch", "button"), nullptr) << ui.dump();
    EXPECT_EQ((*Widget(ui, "Canvas/Watch", "button"))["interactable"], false);
    EXPECT_EQ(Pref(game, "RequestRewardAds"), "");

    // The shipped settings load in 2 s of unscaled time.
    ASSERT_EQ(game.Send({{"op", "click"}, {"path", "Canvas/Request"}})["ok"], true);
    game.Send({{"op", "step"}, {"frames", 110}});
    EXPECT_EQ(Pref(game, "RequestRewardAds"), "");
    game.Send({{"op", "step"}, {"frames", 20}});
    EXPECT_EQ(Pref(game, "RequestRewardAds"), "OK");
    ui = game.Send({{"op", "ui"}});
    EXPECT_EQ((*Widget(ui, "Canvas/Watch", "button"))["interactable"], true);

    ASSERT_EQ(game.Send({{"op", "click"}, {"path", "Canvas/Watch"}})["ok"], true);
    EXPECT_EQ(Pref(game, "RequestRewardAds"), "");
    game.Send({{"op", "step"}, {"frames", 1}});
    ui = game.Send({{"op", "ui"}});
    const Json* countdown = Widget(ui, "HouseAd/Countdown", "text");
    ASSERT_NE(countdown, nullptr) << ui.dump();
    const std::string first = (*countdown)["text"];
    ASSERT_EQ(first.rfind("REWARD IN ", 0), 0u) << first;
    const int seconds = std::stoi(first.substr(10));
    EXPECT_GE(seconds, 5);
    EXPECT_LE(seconds, 15);
    EXPECT_EQ(Widget(ui, "HouseAd/Close", "button"), nullptr);  // not before the reward
    EXPECT_EQ(game.Send({{"op", "click"}, {"path", "HouseAd/Close"}})["ok"], false);
    // The overlay covers the screen.
    const Json& backdrop = *Widget(ui, "HouseAd/Backdrop/Band0", "image");
    EXPECT_EQ(backdrop["rect"][2], 1080);

    game.Send({{"op", "step"}, {"frames", 60}});
    ui = game.Send({{"op", "ui"}});
    EXPECT_EQ((*Widget(ui, "HouseAd/Countdown", "text"))["text"], "REWARD IN " + std::to_string(seconds - 1));

    game.Send({{"op", "step"}, {"frames", 60 * (seconds - 1) + 5}});
    ui = game.Send({{"op", "ui"}});
    EXPECT_EQ((*Widget(ui, "HouseAd/Countdown", "text"))["text"], "REWARD EARNED");
    ASSERT_NE(Widget(ui, "HouseAd/Close", "button"), nullptr);
    EXPECT_EQ(Pref(game, "SuccessLoadAds"), "OK");

    // The trial starts a second later, and the next video is asked for.
    game.Send({{"op", "step"}, {"frames", 65}});
    const int started = Pref(game, "TimeIDTry4").get<int>();
    EXPECT_GE(started, 12 * 3600 + seconds + 3);
    EXPECT_LE(started, 12 * 3600 + seconds + 4);
    EXPECT_EQ(Pref(game, "TimeIDTry0"), nullptr);

    ASSERT_EQ(game.Send({{"op", "click"}, {"path", "HouseAd/Close"}})["ok"], true);
    game.Send({{"op", "step"}, {"frames", 1}});
    EXPECT_EQ(Pref(game, "SuccessLoadAds"), "");
    ui = game.Send({{"op", "ui"}});
    EXPECT_EQ(Widget(ui, "HouseAd/Countdown", "text"), nullptr);
    game.Send({{"op", "step"}, {"frames", 120}});
    EXPECT_EQ(Pref(game, "RequestRewardAds"), "OK");  // the next one is ready
    EXPECT_EQ(game.Quit(), 0);
  }
  // Quitting cleared the flag in the store (read by a run whose scene has no AdManager).
  std::vector<std::string> empty = args;
  empty.insert(empty.end(), {"--scene", "Empty"});
  AutomationClient again(empty);
  EXPECT_EQ(Pref(again, "RequestRewardAds"), "");
  EXPECT_EQ(Pref(again, "TimeIDTry4").is_number(), true);
  EXPECT_EQ(again.Quit(), 0);
}

// A video started in the menu stays up through the load of a match (it lives in the persistent
// scene); under it the thrown object must not fly, the back key must not pause and the
// first-match hint must stay.
TEST(AdsE2E, AVideoOverAMatchTakesItsSwipesAndBackKeyUntilClosed) {
  TempDir data;
  AutomationClient game({"--headless", "--data-dir", data.path().string(), "--seed", "2"});
  // At noon: in the ten minutes after midnight a locked skin reads as on trial already.
  ASSERT_EQ(game.Send({{"op", "clock"}, {"local", "12:00:00"}})["ok"], true);
  for (const auto& [key, type, value] : {std::tuple<const char*, const char*, Json>{"FirstPlayername", "string", "OK"},
                                         {"OfflineMode", "string", "EndlessMode"}, {"MainIDSkin", "int", 1}})
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", key}, {"type", type}, {"value", value}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Menu"}})["ok"], true);
  for (int i = 0; i < 6 && Pref(game, "RequestRewardAds") != "OK"; ++i) game.Send({{"op", "step"}, {"frames", 60}});
  ASSERT_EQ(game.Send({{"op", "click"}, {"path", "Canvas/ButtonTry"}})["ok"], true) << "a locked skin's trial";
  ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Gameplay1"}})["ok"], true);
  game.Send({{"op", "step"}, {"frames", 90}});
  Json ui = game.Send({{"op", "ui"}});
  ASSERT_NE(Widget(ui, "HouseAd/Skip", "button"), nullptr) << "the video is still up";

  auto player = [&] { return game.Send({{"op", "objects"}, {"tag", "Player"}})["objects"][0]; };
  const Json before = player();
  const std::string path = before["path"];
  ASSERT_EQ(game.Send({{"op", "get"}, {"path", path}, {"component", "ThrowObject"}, {"field", "readyToThrow"}})["value"], true);
  auto swipe = [&] { game.Send({{"op", "swipe"}, {"from", {420, 700}}, {"to", {660, 1480}}, {"frames", 8}}); };
  swipe();
  game.Send({{"op", "step"}, {"frames", 30}});
  EXPECT_EQ(player()["position"], before["position"]) << "a swipe under the video threw the object";
  game.Send({{"op", "key"}, {"key", "back"}});
  game.Send({{"op", "step"}, {"frames", 2}});
  ui = game.Send({{"op", "ui"}});
  EXPECT_EQ(Widget(ui, "Canvas/PausePanel", "image"), nullptr) << "the back key paused under the video";

  // A tap on "skip" closes it; its release is not the end of a swipe.
  const Json& rect = (*Widget(ui, "HouseAd/Skip", "button"))["rect"];
  const float x = rect[0].get<float>() + rect[2].get<float>() / 2, y = rect[1].get<float>() + rect[3].get<float>() / 2;
  game.Send({{"op", "pointer"}, {"phase", "down"}, {"x", x}, {"y", y}});
  game.Send({{"op", "step"}, {"frames", 2}});
  game.Send({{"op", "pointer"}, {"phase", "up"}, {"x", x}, {"y", y}});
  game.Send({{"op", "step"}, {"frames", 30}});
  ui = game.Send({{"op", "ui"}});
  EXPECT_EQ(Widget(ui, "HouseAd/Skip", "button"), nullptr) << "skip closed the video";
  EXPECT_EQ(player()["position"], before["position"]) << "the closing tap threw the object";
  EXPECT_NE(Widget(ui, "Canvas/Tutorial", "image"), nullptr) << "nothing under the video dismissed the first-match hint";

  // The match has its input back.
  swipe();
  game.Send({{"op", "step"}, {"frames", 20}});
  EXPECT_GT(player()["position"][1].get<float>(), before["position"][1].get<float>() + 0.5f);
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace flipstick::testing
