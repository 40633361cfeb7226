#pragma once
// The thrown object: on the root of every player object. It reads the swipe, turns it into a
// force and a fixed spin, pins the object where it lands, counts distance and flips, and runs
// the mode rules (survival lives, destroy-mode replacement, the end of play with coins,
// records and result panels).
#include <string>
#include <string_view>
#include <vector>

#include "core/enums.h"
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"
#include "worlds/room_link.h"

namespace flipstick {

class RigidBody;
class BoxCollider;
class Interactive;
class Text;
class NetworkView;

class ThrowObject : public Component {
 public:
  using Gameplay = flipstick::Gameplay;
  using StatusPlayer = flipstick::StatusPlayer;

  // Fields in the order the game's tables list them; the template may set those marked (T).
  Ref<RigidBody> rigidbody;
  Ref<BoxCollider> boxCollider;
  std::vector<Ref<Interactive>> interactives;
  float forceX = 100, forceY = 100;
  float torqueX = 100, torqueY = 100;  // (T)
  float torqueZ = 100;                 // -1000000 on creation, whatever the template holds
  float maxForceX = 1000, maxForceY = 3000;
  bool isStop = false;
  Vec3 positionStop{0};
  Vec3 startPoint{0}, endPoint{0};
  Gameplay gameplay = Gameplay::Gameplay1;
  StatusPlayer statusPlayer = StatusPlayer::Start;
  std::string namePlayer;  // (T)
  float distance = 0;
  float timeSurvival = 0;
  int countFlipping = 0;
  int countScore = 0;
  int coin = 0;
  bool onceTime1 = true;
  bool onceTime2 = true;
  bool isCalculate = false;
  float startDegree = 0;
  float countDegree = 0;
  int countDeath = 0;
  Ref<Object> positionSpawnGameplay3;
  std::vector<Ref<Object>> listHeart;  // (T)
  bool isMainPlayer = false;
  Ref<NetworkView> networkView;
  int positionGoal = 0;
  Ref<Text> namePlayerText, scoreAndPositionPlayer;
  int tempScore = 0;
  float timeFalling = 0;
  bool onceTime3 = true;
  bool isSpawn = false;
  bool isDestroyImmediate = false;  // (T)
  bool isReadyThrow = false;
  float timeReadyThrow = 0;
  float standardScreenWidth = 204, standardScreenHeight = 409;
  bool isWin = false;
  bool tempUseGravity = false, tempIsKinematic = false;

  void OnCreate() override;  // set-up A
  void OnStart() override;   // set-up B
  void OnFrame() override;   // the frame step
  void OnContactBegin(const Contact& contact) override;  // the finish rule
  void Throw();
  void SetEndGameOffline();

  // Room message handlers, run on every copy of the object; each but SetEndGame acts only when
  // `idView` is this object's view id. The room client calls them.
  void SyncIsKinematic(int idView, bool value);
  void SyncUseGravity(int idView, bool value);
  void SetEndGame();
  void SetDeathPlayer(int idView);
  void SetStatusNothing(int idView);
  void SyncDistance(int idView, float value);
  void SyncScore(int idView, int score);
  void SyncScoreGameplay4(int idView, int score);
  void SyncPosition(int idView, int position);
  void SyncDeath(int idView, int death);
  void SetIDStartPositionAndSkin(int idView, int idStart, const std::string& name);
  void DestroyMultiplayer(int idView, float seconds);

  // Switches off every contact part's triggers after a landing (racing and flipping: their
  // solid colliders too, so the object goes limp; elsewhere they keep it in the world).
  void DisarmParts();

  // The pointer's pixel position as the main camera projects it (the swipe is measured there).
  Vec3 ProjectPointer(Vec2 pixels) const;

  static void Describe(TypeBuilder<ThrowObject>& t);

 private:
  Routine ThrowRoutine();
  Routine DestroyAfter(int idView, float seconds);
  void FreeRotation();
  void CountFlip();
  void SurvivalHold();
  void SurvivalTimers();
  void ReplaceSpentObject();
  void EndOfPlay();
  void ShowResultPanels();
  // This copy's view id, or 0 without a network view.
  int ViewId() const;
  // A room message addressed to this copy: it has a view and the id is its own.
  bool IsMine(int idView) const;
  // Sends a room message through this object's view to every peer (nothing offline).
  void SendToRoom(std::string_view message, std::vector<RoomArg> args);
};

template <> struct EnumNames<Gameplay> {
  static constexpr std::array values{std::pair{Gameplay::Gameplay1, "Gameplay1"}, std::pair{Gameplay::Gameplay2, "Gameplay2"},
                                     std::pair{Gameplay::Gameplay3, "Gameplay3"}, std::pair{Gameplay::Gameplay4, "Gameplay4"}};
};
template <> struct EnumNames<StatusPlayer> {
  static constexpr std::array values{std::pair{StatusPlayer::Nothing, "Nothing"}, std::pair{StatusPlayer::Start, "Start"},
                                     std::pair{StatusPlayer::Playing, "Playing"}, std::pair{StatusPlayer::End, "End"}};
};

}  // namespace flipstick
