#pragma once
// The thrown object: on the root of every player object. It reads the swipe, turns it into a
// force and a fixed spin, pins the object where it lands, counts distance and flips, runs the
// object's own mode rules (survival lives, the destroy-mode replacement) and, when its play is
// over, reports a PlayResult to the match, which settles coins, records and panels.
//
// Fields the templates set are marked (T); the rest is play state, public where props, the
// match or the worlds read or change it, and reachable by automation through the field table.
#include <string>
#include <string_view>
#include <vector>

#include "core/match_mode.h"
#include "core/math.h"
#include "online/room_link.h"
#include "throw/match_link.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class RigidBody;
class BoxCollider;
class ContactPart;
class Text;
class NetworkView;

class ThrowObject : public Component {
 public:
  // Throw tuning.
  float torqueX = 100, torqueY = 100;  // (T)
  float torqueZ = 100;                 // -1000000 on creation, whatever the template holds
  float maxForceX = 1000, maxForceY = 3000;  // the mode's caps, set on creation
  float referenceScreenWidth = 204, referenceScreenHeight = 409;  // the screen the swipe table was tuned on
  bool destroyAtOnce = false;  // (T) destroy mode: a spent object goes at once rather than after 2 s
  // The online name plate (T): name, score or place, and the three hearts; offline the canvas goes.
  Ref<Object> onlineCanvas;
  Ref<Text> nameLabel, scoreLabel;
  std::vector<Ref<Object>> hearts;  // (T) survival: heart N is life N; the scene's replace them offline
  std::string playerName;          // (T)

  // Play state.
  PlayerState state = PlayerState::Waiting;
  bool isLocalPlayer = false;  // this device's player (offline always); only it reads input
  Ref<RigidBody> rigidbody;
  float forceX = 100, forceY = 100;  // the force of the last throw
  bool pinned = false;               // stuck where it landed, held at pinPosition
  Vec3 pinPosition{0};
  bool readyToThrow = false;  // at rest long enough to take the next swipe
  float distance = 0;         // racing
  int flips = 0;              // flipping
  float survivalSeconds = 0;  // survival
  int deaths = 0;             // survival: lives lost
  bool won = false;           // the level's target reached
  bool hitTarget = false;     // destroy: this throw hit a target, so the object is replaced
  int destroyScore = 0;       // online destroy: this player's score as the room last said
  int place = 0;              // online: the place shown on the name plate

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnContactBegin(const Contact& contact) override;  // the racing goal
  void Throw();
  // Ends this play (a prop, the level target or the goal); settled on the next frame.
  void EndPlay();
  // Online, the match is over: a play still running ends now and is settled at once as the
  // last (its coins for what it reached; survival lives left count for nothing more).
  void SettleAtMatchEnd();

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

  // Sticks where it is now: pinned, still, and its parts disarmed until the next throw (a
  // contact part that meets a landing surface, or an object come to rest after a bounce); a
  // throw's first landing is shown at `at`.
  void Land(const Vec3& at);
  // Thrown and not landed yet: its contact parts were armed by the throw (a spent destroy-mode
  // object has none left).
  bool LandingAfterThrow() const;

  // Switches off every contact part's triggers after a landing (racing and flipping: their
  // solid colliders too, so the object goes limp; elsewhere they keep it in the world).
  void DisarmParts();
  // The throw came down at `at` (stuck, or `bounced` off a floor): the landing's dust, kick and sound, once
  // per throw.
  void ShowLanding(const Vec3& at, bool bounced = false);

  // The pointer's pixel position as the main camera projects it (the swipe is measured there).
  Vec3 ProjectPointer(Vec2 pixels) const;

  const MatchMode& mode() const { return mode_; }
  const std::vector<Ref<ContactPart>>& contactParts() const { return contactParts_; }
  // Survival: held still at the spawn point, waiting for a press.
  bool heldAtSpawn() const { return heldAtSpawn_; }

  static void Describe(TypeBuilder<ThrowObject>& t);

 private:
  Routine ThrowRoutine();
  Routine DestroyAfter(int idView, float seconds);
  void ReadSwipe();
  void FreeRotation();
  void CountFlip();
  void SurvivalHold();
  void SurvivalTimers();
  void ReplaceSpentObject();
  // Destroys the direct children that have a C, in order.
  template <class C> void SwitchOff();
  template <class C> void DestroyChildrenWith();
  void SettlePlay(bool lastLife = false);
  void LoseLife();
  // Registers the room message handlers above on the object's network view.
  void TakeRoomMessages(NetworkView& view);
  // This copy's view id, or 0 without a network view.
  int ViewId() const;
  // A room message addressed to this copy: it has a view and the id is its own.
  bool IsMine(int idView) const;
  // Sends a room message through this object's view to every peer (nothing offline).
  void SendToRoom(std::string_view message, std::vector<RoomArg> args);

  MatchMode mode_;
  Ref<BoxCollider> boxCollider_;
  std::vector<Ref<ContactPart>> contactParts_;
  Ref<NetworkView> networkView_;
  Ref<Object> survivalSpawn_;
  Vec3 swipeStart_{0}, swipeEnd_{0};
  float restSeconds_ = 0;        // at rest so far; ready after 0.2 s
  bool endPending_ = true;       // the end of this play is still to be settled
  bool airborne_ = false;        // thrown, not landed since: a landing then is shown
  bool heldAtSpawn_ = true;      // survival: held still at the spawn point until a press or 2 s
  float heldSeconds_ = 0;
  bool replacementPending_ = true;  // destroy: the spent object is still to be replaced
  bool countingFlips_ = false;   // flipping: in the air after a throw
  float lastAngle_ = 0;          // z angle of the previous frame while counting
  float turnedDegrees_ = 0;      // turned since the last counted flip
  int sentFlips_ = 0;            // online: the flips last sent to the room
  bool sentUseGravity_ = false, sentIsKinematic_ = false;  // online: body flags last sent
};

}  // namespace flipstick
