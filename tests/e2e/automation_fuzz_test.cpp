// A bounded randomised run of the automation driver: a few thousand requests, valid and not,
// drawn from a fixed seed (so a failure replays), against the real headless binary. Whatever
// arrives, every line gets one JSON reply and the game neither dies nor stops answering.
// Under the sanitizer build this also runs every game rule it reaches with stored values at
// their extremes.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

// Feeds random request lines to the headless game and checks that each gets a proper answer.
// RequestMaker turns one seeded generator into lines that are valid, wrong or not JSON at all, and
// the test sends them one by one. Now and then the test asks for the widgets on screen and hands
// their paths back to the maker, so later clicks and typing reach real controls. When a request
// ends the game, a new process takes over on the same data folder and the run continues.
class RequestMaker {
 public:
  explicit RequestMaker(uint32_t seed) : random_(seed) {}

  // The kinds are equally likely, 1 in 14, with garbage as the last. The lists hold paths from the
  // latest ui reply; while one is empty a random text serves as the path, since there is no index
  // to pick.
  std::string Next(const std::vector<std::string>& buttons, const std::vector<std::string>& inputs) {
    switch (Pick(14)) {
      // Frames run from 0 to 29, so a step of no frames is tried too.
      case 0: return Json{{"op", "step"}, {"frames", Pick(30)}}.dump();
      case 1: return Json{{"op", "swipe"}, {"from", Point()}, {"to", Point()}, {"frames", 2 + Pick(12)}}.dump();
      case 2: return Json{{"op", "pointer"}, {"phase", OneOf({"down", "move", "up", "sideways"})}, {"x", Number()}, {"y", Number()}}.dump();
      case 3:
        if (!buttons.empty()) return Json{{"op", "click"}, {"path", buttons[Pick(buttons.size())]}}.dump();
        return Json{{"op", "click"}, {"path", Text()}}.dump();
      // Listed twice, so back comes up twice as often as enter.
      case 4: return Json{{"op", "key"}, {"key", OneOf({"back", "back", "enter"})}}.dump();
      case 5: return Json{{"op", "load"}, {"scene", OneOf({"Menu", "Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4", "Splash", "Nowhere", "../Menu"})}}.dump();
      case 6: return SetPref();
      case 7:
        if (!inputs.empty()) return Json{{"op", "type"}, {"path", inputs[Pick(inputs.size())]}, {"text", Text()}}.dump();
        return Json{{"op", "type"}, {"path", Text()}, {"text", Text()}}.dump();
      case 8: return Json{{"op", OneOf({"ui", "prefs", "scene"})}}.dump();
      case 9: return Json{{"op", "objects"}, {OneOf({"tag", "name", "component"}), OneOf({"Player", "Goal", "RigidBody", "Canvas", ""})}}.dump();
      case 10: return Json{{"op", "get"}, {"path", OneOf({"Canvas", "Player", ""})}, {"component", OneOf({"Text", "RigidBody", "Nope"})}, {"field", Text()}}.dump();
      case 11: return Json{{"op", "clock"}, {"local", OneOf({"00:00:00", "23:59:59", "12:34:56", "24:00:00", "noon"})}}.dump();
      case 12: return Json{{"op", "screenshot"}, {"path", Text()}}.dump();
      default: return Garbage();
    }
  }

 private:
  // Gives an index from 0 to n - 1. n must not be 0: n - 1 would wrap to the largest size_t and
  // the index would lie outside the list.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  template <class T> T OneOf(std::initializer_list<T> values) { return *(values.begin() + Pick(values.size())); }
  // Being no template, this one wins for lists of string literals. The pointer stays valid after
  // the list is gone, because literals live as long as the program.
  const char* OneOf(std::initializer_list<const char*> values) { return *(values.begin() + Pick(values.size())); }

  // Half of the draws are ordinary coordinates; the others are edge values or a number sent as a
  // string.
  Json Number() {
    switch (Pick(6)) {
      // 3.5e38 is above the largest float, and 2147483648 is one more than INT32_MAX.
      case 0: return OneOf({0.0, -1.0, 3.5e38, -3.5e38, 1e300, 1e-300, 2147483648.0});
      case 1: return OneOf<long long>({INT32_MAX, INT32_MIN, -1, 0});
      case 2: return "12";
      default: return std::uniform_real_distribution<double>(-200.0, 2600.0)(random_);
    }
  }
  Json Point() {
    // One point in eight has the wrong shape. All three candidates are built before one is picked,
    // so numbers are drawn even if they are then dropped, and that is part of the replayed
    // sequence.
    if (Pick(8) == 0) return OneOf({Json::array({1}), Json("540,300"), Json::array({Number(), Number(), 0})});
    return Json::array({Number(), Number()});
  }
  std::string Text() {
    // Texts here must be valid UTF-8, since dump throws on other bytes. The explicit length of 10
    // keeps the zero byte and what follows it; without it the string would end after "nul".
    static const std::vector<std::string> kTexts = {"", "ANA", "Canvas/Button", "../../etc/passwd", std::string(3000, 'x'),
                                                    "日本語", "a\nb", std::string("nul\0inside", 10), "%s%n", "\"quoted\""};
    return kTexts[Pick(kTexts.size())];
  }
  std::string SetPref() {
    static const std::vector<std::string> kKeys = {"Coin", "Elo", "TypeGame", "CountRateGame", "CurrentLevel0", "CurrentLevel1",
                                                   "CurrentLevel2", "MainIDSkin", "SubIDSkin", "TimeIDTry0", "TimeIDTry3",
                                                   "QualityGraphic", "IDGamePopupAds", "BestDistance", "BestScore", "SizeRoom",
                                                   "NamePlayer", "OfflineMode", "VideoAdRewarded", "unknown"};
    const std::string key = kKeys[Pick(kKeys.size())];
    switch (Pick(4)) {
      // At the ends of the int range, adding or subtracting 1 already overflows.
      case 0: return Json{{"op", "set_pref"}, {"key", key}, {"type", "int"}, {"value", OneOf<long long>({INT32_MAX, INT32_MIN, INT32_MAX - 1, -1, 0, 1, 98, 99, 100000})}}.dump();
      case 1: return Json{{"op", "set_pref"}, {"key", key}, {"type", "float"}, {"value", Number()}}.dump();
      case 2: return Json{{"op", "set_pref"}, {"key", key}, {"type", "string"}, {"value", OneOf({"", "OK", "LevelMode", "EndlessMode", "ok"})}}.dump();
      // Type and value are drawn separately, so they can disagree, as with "int" and the string
      // "12".
      default: return Json{{"op", "set_pref"}, {"key", key}, {"type", OneOf({"int", "bool", ""})}, {"value", Number()}}.dump();
    }
  }
  std::string Garbage() {
    switch (Pick(6)) {
      case 0: return "{oops";
      case 1: return "[1, 2, 3]";
      // From 1 to 2000 brackets that are never closed: deep nesting and an early end in one line.
      case 2: return std::string(Pick(2000) + 1, '[');
      case 3: return R"({"op": 7})";
      // Well-formed, but a count that would hold up the whole run if it were stepped through.
      case 4: return R"({"op": "step", "frames": 1e9})";
      // Sent as raw bytes, because a Json value holding them could not be dumped.
      default: return "\xff\xfe not utf-8";
    }
  }

  // The only source of chance, so adding or reordering a draw changes the requests that follow for
  // the same seed.
  std::mt19937 random_;
};

TEST(AutomationFuzz, ThousandsOfRandomRequestsAreEachAnsweredAndTheGameLives) {
  constexpr int kRequests = 3000;
  TempDir data;
  const std::vector<std::string> args{"--headless", "--data-dir", data.path().string(), "--seed", "7", "--dt", "0.05"};
  auto game = std::make_unique<AutomationClient>(args);
  RequestMaker maker(20261224);
  std::vector<std::string> buttons, inputs;
  int answered = 0, quits = 0;
  for (int i = 0; i < kRequests; ++i) {
    const std::string line = maker.Next(buttons, inputs);
    const Json reply = game->SendLine(line);
    // Compared with the client's exact wording; if that changed, a clean quit would no longer be
    // recognised here.
    if (reply.value("error", "") == "the game closed its output") {
      // Pressing the game's own quit button ends it: cleanly, with the profile intact.
      ASSERT_EQ(game->Quit(), 0) << "request " << i << ": " << line.substr(0, 200);
      ++quits;
      // The same arguments mean the same data folder, so the new process starts with the values
      // stored so far. The old widget paths stay in use until the next ui request.
      game = std::make_unique<AutomationClient>(args);
      continue;
    }
    // A refusal with ok false is a good answer too; only its form is checked.
    ASSERT_TRUE(reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean())
        << "request " << i << ": " << line.substr(0, 200) << "\nreply: " << reply.dump().substr(0, 400);
    ++answered;
    // Now and then, learn what can be pressed, so the run walks through menus and matches.
    if (i % 25 == 0) {
      const Json ui = game->Send({{"op", "ui"}});
      buttons.clear();
      inputs.clear();
      for (const auto& w : ui.value("widgets", Json::array())) {
        // A widget that lacks a field falls back to the default and is left out.
        if (w.value("kind", "") == "button" && w.value("interactable", false)) buttons.push_back(w.value("path", ""));
        if (w.value("kind", "") == "input") inputs.push_back(w.value("path", ""));
      }
    }
  }
  // The ui requests in between are not counted.
  EXPECT_EQ(answered + quits, kRequests);
  // The last random request may have been answered just before a crash, so one more reply and a
  // clean exit are asked for.
  EXPECT_EQ(game->Send({{"op", "scene"}})["ok"], true);
  EXPECT_EQ(game->Quit(), 0);
}

}  // namespace
}  // namespace flipstick::testing
