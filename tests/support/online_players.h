#pragma once
// Game processes playing online against the real room service, as players do: each its own
// headless `flipstick --automation` with its own profile folder, all on one flipstick-server
// on a free loopback port. The harness of the online end-to-end tests.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/automation_client.h"
#include "support/engine_fixture.h"
#include "support/server_process.h"

namespace flipstick::testing {

using Position = std::array<double, 3>;

// One player's game.
class OnlineGame {
 public:
  using Json = nlohmann::json;
  // A returning player (name set, tutorial seen) on `server`, with skin family `skin` so that
  // every player's object has its own name in the scene.
  OnlineGame(const std::string& server, const std::string& name, int skin, int seed);

  Json Send(const Json& request) { return client_->Send(request); }
  void Step(int frames = 1);
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);
  // A stored preference's value, or null.
  Json Pref(const std::string& key);
  bool Click(const std::string& path);
  // The text of the label at `path`, or "<not shown>" when it is not on screen.
  std::string Text(const std::string& path);
  std::string scene();
  // Every player object in the scene by its name (its skin's template), at its position.
  std::map<std::string, Position> Players();
  // The name of this player's own object (the one its view says is its own), or "".
  std::string OwnPlayer();
  // Presses at `from`, moves to `to` over `frames` frames, releases; `between` runs after
  // every frame (the other games' frames).
  void Swipe(std::array<int, 2> from, std::array<int, 2> to, int frames, const std::function<void()>& between);
  // In the menu, picks mode `typeGame` (0 racing, 1 flipping, 2 destroy) and the room of
  // `sizeRoom`; the menu's fade then loads the mode's online scene.
  void EnterFromMenu(int typeGame, int sizeRoom);
  // Asks the game to quit as a player does (its quit steps run); the exit status.
  int Quit() { return client_->Quit(); }

  // After Quit: the stored preference `key` of this profile, read by a fresh game on it.
  Json StoredPref(const std::string& key);

  const std::string& name() const { return name_; }
  const std::filesystem::path& dataDir() const { return data_.path(); }

 private:
  TempDir data_;
  std::string name_;
  std::unique_ptr<AutomationClient> client_;
};

// A room service and the players on it.
class OnlineTable {
 public:
  using Json = nlohmann::json;
  explicit OnlineTable(int players);

  bool serverRunning() const { return server_.running(); }
  ServerProcess& server() { return server_; }
  OnlineGame& game(size_t i) { return *games_[i]; }
  size_t size() const { return games_.size(); }

  // Every player enters from the menu at once (OnlineGame::EnterFromMenu).
  void EnterFromMenu(int typeGame, int sizeRoom);
  // Every game runs `frames` frames, one frame each in turn. `paced`: a frame per 1/60 s of
  // wall-clock time, as motion records are written on the wall clock.
  void Step(int frames, bool paced = false);
  // Steps until `done` holds, at most `frames` frames; whether it held.
  bool StepUntil(const std::function<bool()>& done, int frames, bool paced = false);
  // The game at `i` leaves the table (quits as a player does); the others play on.
  int Quit(size_t i);
  // Games that have not quit.
  std::vector<OnlineGame*> playing();

 private:
  ServerProcess server_;
  std::vector<std::unique_ptr<OnlineGame>> games_;
  std::vector<bool> quit_;
};

}  // namespace flipstick::testing
