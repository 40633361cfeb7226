// The real binary, driven through the automation protocol as QA scripts drive it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"
#include "support/game_command.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

// Builds the arguments for a run without a window on a fixed seed. The data directory comes from
// the caller's TempDir, so tests share no saved state, while two launches given the same TempDir
// see the same preferences.
std::vector<std::string> Headless(const TempDir& data) {
  return {"--headless", "--data-dir", data.path().string(), "--seed", "1"};
}

TEST(FoundationE2E, ANewUserReachesTheMenuAfterTheSplash) {
  TempDir data;
  AutomationClient game(Headless(data));
  Json scene = game.Send({{"op", "scene"}});
  ASSERT_EQ(scene["ok"], true) << scene.dump();
  EXPECT_EQ(scene["name"], "Splash");
  EXPECT_EQ(scene["build_index"], 0);
  EXPECT_EQ(game.Send({{"op", "step"}, {"frames", 180}})["scene"], "Splash");  // 3.0 s
  const Json stepped = game.Send({{"op", "step"}, {"frames", 40}});             // past 3.5 s
  EXPECT_EQ(stepped["scene"], "Menu");
  // The frame count runs on across steps: 180 + 40 = 220, about 3.67 s at 60 frames a second.
  EXPECT_EQ(stepped["frame"], 220);
  // A malformed line and an unknown op are answered and the game goes on.
  EXPECT_EQ(game.SendLine("{oops")["ok"], false);
  EXPECT_EQ(game.Send({{"op", "warp"}})["ok"], false);
  EXPECT_EQ(game.Send({{"op", "scene"}})["name"], "Menu");
  EXPECT_EQ(game.Quit(), 0);
}

TEST(FoundationE2E, APreferenceWriteSurvivesAKillRightAfterIt) {
  TempDir data;
  {
    // The inner scope destroys this client before the second launch, while the outer TempDir keeps
    // the files for it to read.
    AutomationClient game(Headless(data));
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "Coin"}, {"type", "int"}, {"value", 250}})["ok"], true);
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "BestDistance"}, {"type", "float"}, {"value", 41.5}})["ok"], true);
    // The accented letter also checks that non-ASCII text comes back unchanged.
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "NamePlayer"}, {"type", "string"}, {"value", "ZOÉ"}})["ok"], true);
    game.Kill();  // SIGKILL, no chance to flush anything
  }
  AutomationClient again(Headless(data));
  const Json prefs = again.Send({{"op", "prefs"}})["prefs"];
  // Comparing the whole object checks the stored type as well as the number.
  EXPECT_EQ(prefs["Coin"], (Json{{"type", "int"}, {"value", 250}}));
  EXPECT_EQ(prefs["BestDistance"]["value"], 41.5);
  EXPECT_EQ(prefs["NamePlayer"]["value"], "ZOÉ");
  EXPECT_EQ(again.Quit(), 0);
}

TEST(FoundationE2E, StdoutCarriesOnlyReplies) {
  TempDir data;
  AutomationClient game(Headless(data));
  // Loading logs a line; it must go to stderr, so the next reply parses as JSON.
  const Json loaded = game.Send({{"op", "load"}, {"scene", "Menu"}});
  EXPECT_EQ(loaded["ok"], true);
  EXPECT_EQ(loaded["name"], "Menu");
  const Json ui = game.Send({{"op", "ui"}});
  ASSERT_EQ(ui["ok"], true) << ui.dump();
  bool title = false;
  // Widgets without a picture read as "", so they simply don't match; |= keeps an earlier match
  // through the rest of the loop.
  for (const auto& w : ui["widgets"]) title |= w["path"] == "Canvas/Title" && w.value("picture", "") == "wordmark";
  EXPECT_TRUE(title);
  EXPECT_EQ(game.Quit(), 0);
}

TEST(FoundationE2E, CheckContentPassesOnShippedContentAndFailsOnBrokenContent) {
  EXPECT_EQ(std::system((GameCommandLine() + " --check-content > /dev/null").c_str()), 0);
  TempDir content;
  content.Write("build.json", R"({"scenes": ["Broken"]})");
  content.Write("scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Image", "color": 7}]}]})");
  const std::string out = (content.path() / "out.txt").string();
  // Only stdout is redirected, so the error listing has to be printed there for the search below
  // to find it.
  const int status = std::system((GameCommandLine() + " --check-content --content-dir " +
                                  content.path().string() + " > " + out).c_str());
  // A crash would give a nonzero status too, so the listing is checked as well.
  EXPECT_NE(status, 0);
  std::ifstream in(out);
  // The extra parentheses around the first iterator stop this from being parsed as a function
  // declaration.
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The place is given as a path with indexes from 0: the first object's first component, whose
  // color is the number 7.
  EXPECT_NE(listing.find("scenes/Broken.json: /objects/0/components/0/color: expected a colour"), std::string::npos) << listing;
}

}  // namespace
}  // namespace flipstick::testing
