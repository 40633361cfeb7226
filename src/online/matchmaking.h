#pragma once
// Matchmaking of an online scene: connects to the room service once, with this scene's game
// version ("1.<build index>"), joins a random room made for the same mode and room size, and
// makes one when there is none (optionally after a second look, a random moment later). Rooms
// are told apart by one property, the mode key ("KestravoTypeGame1SizeRoom4"), also stored
// under "ModeGame". It also puts the room in reach
// of play code (RoomLink) while the scene runs.
#include <memory>
#include <string>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/network/room_events.h"
#include "platform/scene/component.h"

namespace flipstick {

class RoomScene;
class SceneRoomLink;

// The room size a scene plays with: the stored choice, at least two (a room of fewer never starts).
int ChosenRoomSize(int stored);
std::string ModeKey(int typeGame, int sizeRoom);
std::string GameVersion(int version, int buildIndex);

class Matchmaking : public Component, public net::RoomEvents {
 public:
  bool autoConnect = true;
  int version = 1;
  // Before making a room, one more look for a room after a random pause in this range (seconds
  // of unscaled time), so that two players told "no room" at the same moment do not each make a
  // room and wait in it for ever. (0, 0): make the room at once.
  Vec2 lookAgainSeconds{0.0f};

  Matchmaking();
  ~Matchmaking() override;
  static void Describe(TypeBuilder<Matchmaking>& t);

  int sizeRoom() const { return sizeRoom_; }
  const std::string& modeKey() const { return modeKey_; }

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  void OnConnectedToServer() override;
  void OnJoinRandomFailed(net::Reason reason) override;
  void OnConnectFailed(std::string_view cause) override;
  void OnJoinedRoom() override;

 private:
  void JoinRandom();
  Routine LookAgain();

  RoomScene* room_ = nullptr;
  std::unique_ptr<SceneRoomLink> link_;
  int sizeRoom_ = 2;
  std::string modeKey_;
  bool connectRequested_ = false;
  bool joinRequested_ = false;
  bool lookedAgain_ = false;  // a failed random join is tried once more before a room is made
};

}  // namespace flipstick
