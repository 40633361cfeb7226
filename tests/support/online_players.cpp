/*
 * Drives headless game processes through JSON requests, so that a test can act as one player or as
 * a whole table of them. An OnlineGame stores its preferences first and enters a room through the
 * menu, and each later look at the scene, the widgets or the preferences is a further request.
 * OnlineTable starts the room service before its games, because each game is given the service's
 * address. It then steps the games in turn and skips those whose quit flag is set.
 */
#include "support/online_players.h"

#include <chrono>
#include <thread>

namespace flipstick::testing {

OnlineGame::OnlineGame(const std::string& server, const std::string& name, int skin, int seed) : name_(name) {
  client_ = std::make_unique<AutomationClient>(std::vector<std::string>{
      "--headless", "--data-dir", data_.path().string(), "--seed", std::to_string(seed), "--server", server});
  SetString("FirstPlayername", "OK");
  SetString("NamePlayer", name);
  SetString("FirstTutorial", "OK");
  SetString("Skin" + std::to_string(skin), "OK");  // bought: the menu's start button needs it
  SetInt("MainIDSkin", skin);
  SetInt("SubIDSkin", 0);
}

void OnlineGame::Step(int frames) { Send({{"op", "step"}, {"frames", frames}}); }

void OnlineGame::SetInt(const std::string& key, int value) {
  EXPECT_EQ(Send({{"op", "set_pref"}, {"key", key}, {"type", "int"}, {"value", value}})["ok"], true) << key;
}

void OnlineGame::SetString(const std::string& key, const std::string& value) {
  EXPECT_EQ(Send({{"op", "set_pref"}, {"key", key}, {"type", "string"}, {"value", value}})["ok"], true) << key;
}

OnlineGame::Json OnlineGame::Pref(const std::string& key) {
  const Json prefs = Send({{"op", "prefs"}})["prefs"];
  return prefs.contains(key) ? prefs[key]["value"] : Json(nullptr);
}

// The new client is constructed before the old one is released, so the first game must already
// have quit or two processes would share the data folder. The game is quit again before returning,
// so Send has nobody to talk to afterwards, though another StoredPref starts its own.
OnlineGame::Json OnlineGame::StoredPref(const std::string& key) {
  // A room service address where none listens: the look leaves every room alone.
  client_ = std::make_unique<AutomationClient>(std::vector<std::string>{
      "--headless", "--data-dir", data_.path().string(), "--server", "127.0.0.1:9"});
  const Json value = Pref(key);
  client_->Quit();
  return value;
}

bool OnlineGame::Click(const std::string& path) { return Send({{"op", "click"}, {"path", path}})["ok"] == true; }

std::string OnlineGame::Text(const std::string& path) {
  const Json ui = Send({{"op", "ui"}});
  for (const auto& w : ui["widgets"])
    if (w["path"] == path && w["kind"] == "text") return w["text"].get<std::string>();
  return "<not shown>";
}

std::string OnlineGame::scene() { return Send({{"op", "scene"}}).value("name", ""); }

// The map is keyed by name, so two objects with the same name would collapse into one entry.
std::map<std::string, Position> OnlineGame::Players() {
  std::map<std::string, Position> players;
  const Json reply = Send({{"op", "objects"}, {"tag", "Player"}});
  for (const auto& o : reply["objects"])
    players[o["name"].get<std::string>()] = o["position"].get<Position>();
  return players;
}

// Sends one request per player object, in name order, until a view answers that it is its own.
std::string OnlineGame::OwnPlayer() {
  for (const auto& [name, position] : Players())
    if (Send({{"op", "get"}, {"path", name}, {"component", "NetworkView"}, {"field", "isMine"}})["value"] == true) return name;
  return "";
}

void OnlineGame::Swipe(std::array<int, 2> from, std::array<int, 2> to, int frames, const std::function<void()>& between) {
  for (int i = 0; i < frames; ++i) {
    // t runs from 0 on the first frame to 1 on the last: five frames from x 100 to 300 visit 100,
    // 150, 200, 250 and 300. A press and a release need at least two frames, since frame 0 is the
    // press.
    const float t = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 1.0f;
    const char* phase = i == 0 ? "down" : (i == frames - 1 ? "up" : "move");
    Send({{"op", "pointer"}, {"phase", phase}, {"x", from[0] + (to[0] - from[0]) * t}, {"y", from[1] + (to[1] - from[1]) * t}});
    Step(1);
    if (between) between();
  }
}

// The games run unpaced, many times faster than real time, so the room hears a match's worth of
// messages in a fraction of its seconds: the per-peer limits are raised to match.
void OnlineGame::EnterFromMenu(int typeGame, int sizeRoom) {
  SetInt("TypeGame", typeGame);
  // A failed ASSERT returns from this function only, so the caller carries on with a game that
  // never entered a room.
  ASSERT_EQ(Send({{"op", "load"}, {"scene", "Menu"}})["ok"], true);
  Step(70);  // past the menu's fade-in
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Room" + std::to_string(sizeRoom)));
  EXPECT_EQ(Pref("SizeRoom"), sizeRoom);
}

OnlineTable::OnlineTable(int players)
    : server_(0, {"--peer-timeout", "3", "--packets-per-second", "100000", "--bytes-per-second", "50000000"}) {
  // Without a server no game is started and size() is 0, so check serverRunning() before calling
  // game(), which does not check its index.
  if (!server_.running()) return;
  for (int i = 0; i < players; ++i) {
    games_.push_back(std::make_unique<OnlineGame>(server_.address(), "PLAYER" + std::to_string(i + 1), i, i + 1));
    quit_.push_back(false);
  }
}

void OnlineTable::EnterFromMenu(int typeGame, int sizeRoom) {
  for (auto& g : games_) g->EnterFromMenu(typeGame, sizeRoom);
}

std::vector<OnlineGame*> OnlineTable::playing() {
  std::vector<OnlineGame*> out;
  for (size_t i = 0; i < games_.size(); ++i)
    if (!quit_[i]) out.push_back(games_[i].get());
  return out;
}

void OnlineTable::Step(int frames, bool paced) {
  auto next = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    for (OnlineGame* g : playing()) g->Step(1);
    if (paced) {
      // The deadline moves on from the previous deadline, not from the current time, so a slow
      // frame is made up: if the first takes 30 ms, the second is still due at about 33 ms.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
}

bool OnlineTable::StepUntil(const std::function<bool()>& done, int frames, bool paced) {
  constexpr int kBetweenChecks = 6;
  // The budget is rounded up to whole groups of six, so 20 frames can become 24. The check after
  // the loop catches a condition met in the last group.
  for (int f = 0; f < frames; f += kBetweenChecks) {
    if (done()) return true;
    Step(kBetweenChecks, paced);
  }
  return done();
}

int OnlineTable::Quit(size_t i) {
  // The game stays in games_ so that the other indices hold and its StoredPref can still be read.
  quit_[i] = true;
  return games_[i]->Quit();
}

}  // namespace flipstick::testing
