#include "throw/throw_object.h"

#include "core/names.h"
#include "match/game_manager_gameplay1.h"
#include "online/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/preferences/preferences.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/preference_keys.h"
#include "profile/sound_manager.h"
#include "throw/interactive.h"
#include "throw/throw_rules.h"

namespace flipstick {

namespace {
bool OnlineMatch() {
  const GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  return match && match->statusNetwork == StatusNetwork::Online;
}

Object* ChildAt(Object& root, std::string_view path) {
  Transform* t = root.transform().Find(path);
  return t ? &t->object() : nullptr;
}

Text* TextAt(Object& root, std::string_view path) {
  Object* o = ChildAt(root, path);
  return o ? o->GetComponent<Text>() : nullptr;
}

void SetActive(Object* o, bool active) {
  if (o) o->SetActive(active);
}

Object* ParentOf(Object* o) {
  if (!o) return nullptr;
  Transform* p = o->transform().parent();
  return p ? &p->object() : nullptr;
}

// Skin families whose mesh-collider contact parts also serve racing and flipping.
bool KeepsMeshPartsWhenRacing(int mainIdSkin) { return mainIdSkin >= 10 && mainIdSkin <= 14; }
}  // namespace

int ThrowObject::ViewId() const {
  const NetworkView* view = networkView.get();
  return view ? view->viewID : 0;
}

bool ThrowObject::IsMine(int idView) const { return networkView && idView == ViewId(); }

void ThrowObject::SendToRoom(std::string_view message, std::vector<RoomArg> args) {
  // Offline there is no room; online the room client carries the message to every peer.
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), message, std::move(args), false);
}

// Set-up A: on creation, on every copy.
void ThrowObject::OnCreate() {
  Object& self = object();
  const std::string& scene = engine().activeScene().name();
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();

  namePlayerText = TextAt(self, "Canvas/NamePlayer");
  scoreAndPositionPlayer = TextAt(self, "Canvas/Background/Score");
  // Kept in place even when missing, so heart N stays entry N - 1.
  for (const char* heart : {"Canvas/Background (1)/Image (3)", "Canvas/Background (1)/Image (4)",
                            "Canvas/Background (1)/Image (5)"})
    listHeart.emplace_back(ChildAt(self, heart));

  if (OnlineMatch()) networkView = GetComponent<NetworkView>();
  torqueZ = -1000000.0f;

  if (const NetworkView* view = networkView.get()) {
    statusPlayer = StatusPlayer::Start;
    if (view->isMine) {
      isMainPlayer = true;
      if (match) match->mainPlayer = this;
    }
  } else {
    isMainPlayer = true;  // offline the match manager sets its mainPlayer itself
  }

  Object* scoreParent = ParentOf(scoreAndPositionPlayer ? &scoreAndPositionPlayer->object() : nullptr);
  Object* heartsParent = ParentOf(listHeart.empty() ? nullptr : listHeart.front().get());
  if (scene == scenes::kRacingOnline || scene == scenes::kFlippingOnline) {
    SetActive(scoreParent, true);
    SetActive(heartsParent, false);
    if (scene == scenes::kFlippingOnline && scoreAndPositionPlayer) scoreAndPositionPlayer->text = "0";
  }
  if (scene == scenes::kSurvivalOnline) {
    SetActive(scoreParent, false);
    SetActive(heartsParent, true);
    if (match) positionSpawnGameplay3 = match->positionSpawnGameplay3;
  }
  if (scene == scenes::kDestroy || scene == scenes::kDestroyOnline) {
    maxForceX = 35000.0f;
    maxForceY = 50000.0f;
    if (scene == scenes::kDestroyOnline) {
      SetActive(scoreParent, true);
      SetActive(heartsParent, false);
      if (isMainPlayer && match) SendToRoom("SyncScoreGameplay4", {ViewId(), match->countScoreGameplay4});
    }
  }

  if (const auto mode = GameplayOfScene(scene)) {
    gameplay = *mode;
    const ForceCaps caps = ForceCapsOf(*mode);
    maxForceX = caps.x;
    maxForceY = caps.y;
  }
}

// Set-up B: before the first frame. Prunes the object to the colliders its mode plays with.
void ThrowObject::OnStart() {
  Object& self = object();
  const std::string& scene = engine().activeScene().name();
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();

  rigidbody = GetComponent<RigidBody>();
  boxCollider = GetComponent<BoxCollider>();

  if (scene == scenes::kSurvival && match) {
    // The scene's spawn point and on-screen hearts replace the object's own.
    positionSpawnGameplay3 = match->positionSpawnGameplay3;
    listHeart = match->listHeart;
  }

  if (!OnlineMatch()) {
    statusPlayer = StatusPlayer::Playing;
    if (auto* c = GetComponent<NetworkSmoothing>()) engine().Destroy(c);
    if (auto* c = GetComponent<NetworkRigidbody>()) engine().Destroy(c);
    if (auto* c = GetComponent<NetworkView>()) engine().Destroy(c);
    if (Object* canvas = ChildAt(self, "Canvas")) engine().Destroy(canvas);
  }

  interactives.clear();
  for (Transform* child : self.transform().children())
    if (Interactive* part = child->object().GetComponent<Interactive>()) interactives.emplace_back(part);

  // Destroyed while iterating would shift the child list: collect first.
  std::vector<Object*> doomed;
  if (IsRacingOrFlippingScene(scene)) {
    if (auto* mesh = GetComponent<MeshCollider>()) engine().Destroy(mesh);
    if (!KeepsMeshPartsWhenRacing(engine().prefs().GetInt(keys::kMainIDSkin)))
      for (Transform* child : self.transform().children())
        if (child->object().GetComponent<MeshCollider>()) doomed.push_back(&child->object());
  } else if (IsSurvivalScene(scene) || IsDestroyScene(scene)) {
    if (auto* box = GetComponent<BoxCollider>()) engine().Destroy(box);
    if (auto* mesh = GetComponent<MeshCollider>()) engine().Destroy(mesh);
    for (Transform* child : self.transform().children())
      if (child->object().GetComponent<BoxCollider>()) doomed.push_back(&child->object());
  }
  for (Object* o : doomed) engine().Destroy(o);
  // Parts on destroyed children read absent now; drop them.
  std::erase_if(interactives, [](const Ref<Interactive>& part) { return !part; });
  // Landed in a physics step before this first frame (placed on a surface as the scene loaded).
  if (isStop) DisarmParts();
}

void ThrowObject::DisarmParts() {
  const bool solidToo = IsRacingOrFlippingScene(engine().activeScene().name());
  for (const Ref<Interactive>& part : interactives)
    if (Interactive* p = part.get()) p->SetCollidersEnabled(false, solidToo);
}

Vec3 ThrowObject::ProjectPointer(Vec2 pixels) const {
  const Vec3 point(pixels.x, pixels.y, 0.0f);
  if (const Camera* camera = Camera::main(engine())) return camera->WorldToScreenPoint(point);
  return point;  // no camera: the raw pixels (a scene fault; throws come out weak)
}

void ThrowObject::OnFrame() {
  Engine& e = engine();
  const std::string& scene = e.activeScene().name();
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  const bool online = OnlineMatch();
  RigidBody* body = rigidbody.get();

  // Every copy keeps its racing distance, so the online places can be ordered.
  if (scene == scenes::kRacingOnline && match) distance = transform().position().x - match->firstPositionPlayer.x;
  if (!isMainPlayer) return;

  if (online && body) {
    if (body->isKinematic() != tempIsKinematic) {
      SendToRoom("SyncIsKinematic", {ViewId(), body->isKinematic()});
      tempIsKinematic = body->isKinematic();
    }
    if (body->useGravity() != tempUseGravity) {
      SendToRoom("SyncUseGravity", {ViewId(), body->useGravity()});
      tempUseGravity = body->useGravity();
    }
  }

  if (isStop) {
    transform().set_position(positionStop);
    if (body) {
      body->set_useGravity(false);
      body->set_isKinematic(true);
      body->set_velocity(Vec3(0.0f));
      body->set_angularVelocity(Vec3(0.0f));
    }
  } else if (IsSurvivalScene(scene)) {
    SurvivalHold();
  }

  if (statusPlayer == StatusPlayer::Nothing) ReplaceSpentObject();

  if (statusPlayer == StatusPlayer::Playing &&
      (!online || (match && match->statusGame == StatusGame::Playing))) {
    const Input& input = e.input();
    if (input.PointerWentDown()) {
      startPoint = ProjectPointer(input.PointerPosition());
      onceTime2 = false;
    }

    const bool atRest = !body || IsZeroVelocity(body->velocity());
    if (atRest) {
      timeReadyThrow += e.clock().delta();
      if (timeReadyThrow > 0.2f) isReadyThrow = true;
    } else {
      timeReadyThrow = 0.0f;
    }
    if (IsSurvivalScene(scene)) isReadyThrow = true;

    if (input.PointerReleased() && isReadyThrow) {
      endPoint = ProjectPointer(input.PointerPosition());
      const Vec2 force = ThrowForce(gameplay, endPoint.x - startPoint.x, endPoint.y - startPoint.y,
                                    {maxForceX, maxForceY},
                                    SwipeScale(e.screenSize(), standardScreenWidth, standardScreenHeight));
      forceX = force.x;
      forceY = force.y;
      Throw();
    }

    if ((scene == scenes::kRacing || scene == scenes::kRacingOnline) && match)
      distance = transform().position().x - match->firstPositionPlayer.x;
    if ((scene == scenes::kFlipping || scene == scenes::kFlippingOnline) && isCalculate) CountFlip();
    if (IsSurvivalScene(scene)) SurvivalTimers();
  }

  if (statusPlayer == StatusPlayer::End && onceTime1) EndOfPlay();
}

void ThrowObject::Throw() { StartRoutine(ThrowRoutine()); }

Routine ThrowObject::ThrowRoutine() {
  isStop = false;  // released from the pin at once
  co_await NextPhysicsStep{};

  if (RigidBody* body = rigidbody.get()) {
    body->set_useGravity(true);
    body->set_isKinematic(false);
    if (BoxCollider* box = boxCollider.get()) box->set_enabled(true);
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
    body->AddForce(Vec3(forceX, forceY, 0.0f));
    body->AddTorque(Vec3(torqueX, torqueY, torqueZ));
  } else if (BoxCollider* box = boxCollider.get()) {
    box->set_enabled(true);
  }
  if (isMainPlayer)
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundJump();
  co_await WaitSeconds{0.2f};

  // Armed only now, so the surface the object left cannot catch it again at once.
  isReadyThrow = false;
  for (const Ref<Interactive>& part : interactives)
    if (Interactive* p = part.get()) p->SetCollidersEnabled(true, true);
  const std::string& scene = engine().activeScene().name();
  if (scene == scenes::kFlipping || scene == scenes::kFlippingOnline) {
    isCalculate = true;
    startDegree = transform().eulerAngles().z;
  }
  if (IsDestroyScene(scene)) {
    if (OnlineMatch())
      SendToRoom("SetStatusNothing", {ViewId()});
    else
      statusPlayer = StatusPlayer::Nothing;
    // A spent destroy-mode object never sticks.
    std::vector<Interactive*> parts;
    for (Transform* child : transform().children())
      if (Interactive* part = child->object().GetComponent<Interactive>()) parts.push_back(part);
    for (Interactive* part : parts) engine().Destroy(part);
  }
}

void ThrowObject::CountFlip() {
  if (AccumulateFlip(countDegree, startDegree, transform().eulerAngles().z)) {
    ++countFlipping;
    if (engine().activeScene().name() == scenes::kFlippingOnline && tempScore != countFlipping) {
      SendToRoom("SyncScore", {ViewId(), countFlipping});
      tempScore = countFlipping;
    }
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundCoin();
  }
  // AccumulateFlip already moved startDegree to this frame's angle; the rest test sits between
  // the two steps and does not read it.
  const RigidBody* body = rigidbody.get();
  if (!body || IsZeroVelocity(body->velocity())) isCalculate = false;
}

void ThrowObject::SetEndGameOffline() { statusPlayer = StatusPlayer::End; }

void ThrowObject::Describe(TypeBuilder<ThrowObject>& t) {
  t.Field("rigidbody", &ThrowObject::rigidbody)
      .Field("boxCollider", &ThrowObject::boxCollider)
      .Field("interactives", &ThrowObject::interactives)
      .Field("forceX", &ThrowObject::forceX)
      .Field("forceY", &ThrowObject::forceY)
      .Field("torqueX", &ThrowObject::torqueX)
      .Field("torqueY", &ThrowObject::torqueY)
      .Field("torqueZ", &ThrowObject::torqueZ)
      .Field("maxForceX", &ThrowObject::maxForceX)
      .Field("maxForceY", &ThrowObject::maxForceY)
      .Field("isStop", &ThrowObject::isStop)
      .Field("positionStop", &ThrowObject::positionStop)
      .Field("startPoint", &ThrowObject::startPoint)
      .Field("endPoint", &ThrowObject::endPoint)
      .Field("gameplay", &ThrowObject::gameplay)
      .Field("statusPlayer", &ThrowObject::statusPlayer)
      .Field("namePlayer", &ThrowObject::namePlayer)
      .Field("distance", &ThrowObject::distance)
      .Field("timeSurvival", &ThrowObject::timeSurvival)
      .Field("countFlipping", &ThrowObject::countFlipping)
      .Field("countScore", &ThrowObject::countScore)
      .Field("coin", &ThrowObject::coin)
      .Field("onceTime1", &ThrowObject::onceTime1)
      .Field("onceTime2", &ThrowObject::onceTime2)
      .Field("isCalculate", &ThrowObject::isCalculate)
      .Field("startDegree", &ThrowObject::startDegree)
      .Field("countDegree", &ThrowObject::countDegree)
      .Field("countDeath", &ThrowObject::countDeath)
      .Field("positionSpawnGameplay3", &ThrowObject::positionSpawnGameplay3)
      .Field("listHeart", &ThrowObject::listHeart)
      .Field("isMainPlayer", &ThrowObject::isMainPlayer)
      .Field("networkView", &ThrowObject::networkView)
      .Field("positionGoal", &ThrowObject::positionGoal)
      .Field("namePlayerText", &ThrowObject::namePlayerText)
      .Field("scoreAndPositionPlayer", &ThrowObject::scoreAndPositionPlayer)
      .Field("tempScore", &ThrowObject::tempScore)
      .Field("timeFalling", &ThrowObject::timeFalling)
      .Field("onceTime3", &ThrowObject::onceTime3)
      .Field("isSpawn", &ThrowObject::isSpawn)
      .Field("isDestroyImmediate", &ThrowObject::isDestroyImmediate)
      .Field("isReadyThrow", &ThrowObject::isReadyThrow)
      .Field("timeReadyThrow", &ThrowObject::timeReadyThrow)
      .Field("standardScreenWidth", &ThrowObject::standardScreenWidth)
      .Field("standardScreenHeight", &ThrowObject::standardScreenHeight)
      .Field("isWin", &ThrowObject::isWin)
      .Field("tempUseGravity", &ThrowObject::tempUseGravity)
      .Field("tempIsKinematic", &ThrowObject::tempIsKinematic)
      .Call("Throw", &ThrowObject::Throw)
      .Call("SetEndGameOffline", &ThrowObject::SetEndGameOffline);
}

}  // namespace flipstick
