#include "throw/throw_object.h"

#include "core/preference_keys.h"
#include "online/network_motion.h"
#include "online/network_view.h"
#include "platform/content/component_types.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/preferences/preferences.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"
#include "throw/contact_part.h"
#include "throw/play_feel.h"
#include "throw/throw_rules.h"

namespace flipstick {

namespace {
void SetActive(Object* o, bool active) {
  if (o) o->SetActive(active);
}

Object* ParentOf(const Component* c) {
  if (!c) return nullptr;
  Transform* p = c->transform().parent();
  return p ? &p->object() : nullptr;
}

Object* ParentOf(const Ref<Object>& o) {
  Transform* p = o ? o->transform().parent() : nullptr;
  return p ? &p->object() : nullptr;
}

// Skin families whose mesh-collider contact parts also serve racing and flipping.
bool KeepsMeshPartsWhenRacing(int mainIdSkin) { return mainIdSkin >= 10 && mainIdSkin <= 14; }
}  // namespace

int ThrowObject::ViewId() const {
  const NetworkView* view = networkView_.get();
  return view ? view->viewID : 0;
}

bool ThrowObject::IsMine(int idView) const { return networkView_ && idView == ViewId(); }

void ThrowObject::SendToRoom(std::string_view message, std::vector<RoomArg> args) {
  // Offline there is no room; online the room client carries the message to every peer.
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), message, std::move(args), false);
}

// On creation, on every copy: the mode, the owner and the name plate.
void ThrowObject::OnCreate() {
  MatchLink* match = MatchLink::Current();
  if (match) mode_ = match->mode();

  if (mode_.online) networkView_ = GetComponent<NetworkView>();
  if (NetworkView* view = networkView_.get()) TakeRoomMessages(*view);
  torqueZ = -1000000.0f;

  if (const NetworkView* view = networkView_.get()) {
    state = PlayerState::Waiting;
    if (view->isMine) {
      isLocalPlayer = true;
      if (match) match->set_player(this);
    }
  } else {
    isLocalPlayer = true;  // offline the match takes its player itself
  }

  Object* scoreRow = ParentOf(scoreLabel.get());
  Object* heartRow = hearts.empty() ? nullptr : ParentOf(hearts.front());
  if (mode_.online) {
    const bool lives = mode_.is(GameMode::Survival);
    SetActive(scoreRow, !lives);
    SetActive(heartRow, lives);
    if (mode_.is(GameMode::Flipping) && scoreLabel) scoreLabel->text = "0";
    // The players start on one spot: the local player's plate draws over the others'.
    if (Canvas* plate = onlineCanvas ? onlineCanvas->GetComponent<Canvas>() : nullptr; plate && isLocalPlayer)
      ++plate->sortOrder;
    if (lives && match) survivalSpawn_ = match->survivalSpawn();
    if (mode_.is(GameMode::Destroy) && isLocalPlayer && match)
      SendToRoom("SyncScoreGameplay4", {ViewId(), match->destroyScore()});
  }

  const ForceCaps caps = ForceCapsOf(mode_.game);
  maxForceX = caps.x;
  maxForceY = caps.y;
  // The parts are listed at the start (on the first frame); room for them is made as the object
  // is built.
  contactParts_.reserve(transform().children().size());
}

// Before the first frame: prunes the object to the colliders its mode plays with.
void ThrowObject::OnStart() {
  Object& self = object();
  MatchLink* match = MatchLink::Current();

  rigidbody = GetComponent<RigidBody>();
  boxCollider_ = GetComponent<BoxCollider>();

  if (!mode_.online && mode_.is(GameMode::Survival) && match) {
    // The scene's spawn point and on-screen hearts replace the object's own.
    survivalSpawn_ = match->survivalSpawn();
    hearts = match->hearts();
  }

  // What the mode does not use is switched off, not destroyed: the object stays as its template
  // built it, so a restart takes it back from the pool instead of building it again.
  if (!mode_.online) {
    state = PlayerState::Playing;
    SwitchOff<NetworkSmoothing>();
    SwitchOff<NetworkRigidbody>();
    SwitchOff<NetworkView>();
    if (Object* canvas = onlineCanvas.get()) engine().Destroy(canvas);
  }

  contactParts_.clear();
  for (Transform* child : self.transform().children())
    if (ContactPart* part = child->object().GetComponent<ContactPart>()) contactParts_.emplace_back(part);

  if (mode_.racingOrFlipping()) {
    SwitchOff<MeshCollider>();
    if (!KeepsMeshPartsWhenRacing(engine().prefs().GetInt(keys::kMainIDSkin))) DestroyChildrenWith<MeshCollider>();
  } else {
    SwitchOff<BoxCollider>();
    boxCollider_ = nullptr;  // never switched on again by a throw
    SwitchOff<MeshCollider>();
    DestroyChildrenWith<BoxCollider>();
  }
  // Parts on destroyed children read absent now; drop them.
  std::erase_if(contactParts_, [](const Ref<ContactPart>& part) { return !part; });
  // Landed in a physics step before this first frame (placed on a surface as the scene loaded).
  if (pinned) DisarmParts();
}

template <class C> void ThrowObject::SwitchOff() {
  if (C* c = GetComponent<C>()) c->set_enabled(false);
}

template <class C> void ThrowObject::DestroyChildrenWith() {
  // A destroyed child leaves the list at once; the next one takes its place.
  const std::vector<Transform*>& children = transform().children();
  for (size_t i = 0; i < children.size();) {
    Transform* child = children[i];
    if (child->object().GetComponent<C>()) engine().Destroy(&child->object());
    if (i < children.size() && children[i] == child) ++i;
  }
}

void ThrowObject::Land(const Vec3& at) {
  pinned = true;
  pinPosition = transform().position();
  transform().set_position(pinPosition);
  // Before the first frame the body is not taken yet (nor the parts listed: OnStart disarms
  // them itself then).
  RigidBody* body = rigidbody ? rigidbody.get() : GetComponent<RigidBody>();
  if (body) {
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  }
  DisarmParts();
  ShowLanding(at);
}

bool ThrowObject::LandingAfterThrow() const {
  if (pinned) return false;
  for (const Ref<ContactPart>& part : contactParts_)
    if (const ContactPart* p = part.get(); p && p->armedByThrow()) return true;
  return false;
}

void ThrowObject::DisarmParts() {
  const bool solidToo = mode_.racingOrFlipping();
  for (const Ref<ContactPart>& part : contactParts_)
    if (ContactPart* p = part.get()) p->SetCollidersEnabled(false, solidToo);
}

Vec3 ThrowObject::ProjectPointer(Vec2 pixels) const {
  const Vec3 point(pixels.x, pixels.y, 0.0f);
  if (const Camera* camera = Camera::main(engine())) return camera->WorldToScreenPoint(point);
  return point;  // no camera: the raw pixels (a scene fault; throws come out weak)
}

void ThrowObject::OnFrame() {
  const MatchLink* match = MatchLink::Current();
  RigidBody* body = rigidbody.get();
  const float startX = match ? match->playerStart().x : 0.0f;

  // Every copy keeps its racing distance, so the online places can be ordered; a play that
  // has ended keeps the distance it ended at (its object tips away, and "SyncDistance" gives
  // the copies the owner's figure), so every peer orders the same finished race.
  if (mode_.online && mode_.is(GameMode::Racing) && match && state != PlayerState::Ended)
    distance = transform().position().x - startX;
  if (!isLocalPlayer) return;

  if (mode_.online && body) {
    if (body->isKinematic() != sentIsKinematic_) {
      SendToRoom("SyncIsKinematic", {ViewId(), body->isKinematic()});
      sentIsKinematic_ = body->isKinematic();
    }
    if (body->useGravity() != sentUseGravity_) {
      SendToRoom("SyncUseGravity", {ViewId(), body->useGravity()});
      sentUseGravity_ = body->useGravity();
    }
  }

  if (pinned) {
    transform().set_position(pinPosition);
    if (body) {
      body->set_useGravity(false);
      body->set_isKinematic(true);
      body->set_velocity(Vec3(0.0f));
      body->set_angularVelocity(Vec3(0.0f));
    }
  } else if (mode_.is(GameMode::Survival)) {
    SurvivalHold();
  }

  if (state == PlayerState::Spent) ReplaceSpentObject();

  if (state == PlayerState::Playing && (!match || match->ThrowsOpen())) {
    ReadSwipe();
    if (mode_.is(GameMode::Racing) && match) distance = transform().position().x - startX;
    if (mode_.is(GameMode::Flipping) && countingFlips_) CountFlip();
    if (mode_.is(GameMode::Survival)) SurvivalTimers();
  }

  if (state == PlayerState::Ended && endPending_) SettlePlay();
}

void ThrowObject::ReadSwipe() {
  Engine& e = engine();
  const Input& input = e.input();
  const RigidBody* body = rigidbody.get();
  if (input.PointerWentDown()) {
    swipeStart_ = ProjectPointer(input.PointerPosition());
    heldAtSpawn_ = false;  // survival: a press lets the object fall
  }

  const bool atRest = !body || IsZeroVelocity(body->velocity());
  if (atRest) {
    restSeconds_ += e.clock().delta();
    if (restSeconds_ > 0.2f) readyToThrow = true;
  } else {
    restSeconds_ = 0.0f;
  }
  if (mode_.is(GameMode::Survival)) readyToThrow = true;  // thrown from mid-air too

  if (input.PointerReleased() && readyToThrow) {
    swipeEnd_ = ProjectPointer(input.PointerPosition());
    const Vec2 force = ThrowForce(mode_.game, swipeEnd_.x - swipeStart_.x, swipeEnd_.y - swipeStart_.y,
                                  {maxForceX, maxForceY},
                                  SwipeScale(e.screenSize(), referenceScreenWidth, referenceScreenHeight));
    forceX = force.x;
    forceY = force.y;
    Throw();
  }
}

void ThrowObject::Throw() { StartRoutine(ThrowRoutine()); }

Routine ThrowObject::ThrowRoutine() {
  pinned = false;  // released from the pin at once
  airborne_ = true;
  co_await NextPhysicsStep{};

  if (RigidBody* body = rigidbody.get()) {
    body->set_useGravity(true);
    body->set_isKinematic(false);
    if (BoxCollider* box = boxCollider_.get()) box->set_enabled(true);
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
    body->AddForce(Vec3(forceX, forceY, 0.0f));
    body->AddTorque(Vec3(torqueX, torqueY, torqueZ));
  } else if (BoxCollider* box = boxCollider_.get()) {
    box->set_enabled(true);
  }
  if (isLocalPlayer) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundJump();
    if (PlayFeel* feel = PlayFeel::Instance()) feel->Thrown();
  }
  co_await WaitSeconds{0.2f};

  // Armed only now, so the surface the object left cannot catch it again at once.
  readyToThrow = false;
  for (const Ref<ContactPart>& part : contactParts_)
    if (ContactPart* p = part.get()) p->SetCollidersEnabled(true, true);
  if (mode_.is(GameMode::Flipping)) {
    countingFlips_ = true;
    lastAngle_ = transform().eulerAngles().z;
  }
  if (mode_.is(GameMode::Destroy)) {
    if (mode_.online)
      SendToRoom("SetStatusNothing", {ViewId()});
    else
      state = PlayerState::Spent;
    // A spent destroy-mode object never sticks: its parts are switched off and forgotten (their
    // colliders stay as they are).
    for (const Ref<ContactPart>& part : contactParts_)
      if (ContactPart* p = part.get()) p->set_enabled(false);
    contactParts_.clear();
  }
}

void ThrowObject::CountFlip() {
  if (AccumulateFlip(turnedDegrees_, lastAngle_, transform().eulerAngles().z)) {
    ++flips;
    if (mode_.online && sentFlips_ != flips) {
      SendToRoom("SyncScore", {ViewId(), flips});
      sentFlips_ = flips;
    }
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundCoin();
    if (PlayFeel* feel = PlayFeel::Instance()) feel->Flipped(transform().position());
  }
  // AccumulateFlip already moved lastAngle_ to this frame's angle; the rest test sits between
  // the two steps and does not read it.
  const RigidBody* body = rigidbody.get();
  if (!body || IsZeroVelocity(body->velocity())) countingFlips_ = false;
}

void ThrowObject::EndPlay() { state = PlayerState::Ended; }

void ThrowObject::ShowLanding(const Vec3& at, bool bounced) {
  if (!isLocalPlayer || !airborne_) return;
  airborne_ = false;
  if (PlayFeel* feel = PlayFeel::Instance()) feel->Landed(at, bounced);
}

void ThrowObject::Describe(TypeBuilder<ThrowObject>& t) {
  using T = ThrowObject;
  t.Field("torqueX", &T::torqueX)
      .Field("torqueY", &T::torqueY)
      .Field("torqueZ", &T::torqueZ)
      .Field("maxForceX", &T::maxForceX)
      .Field("maxForceY", &T::maxForceY)
      .Field("referenceScreenWidth", &T::referenceScreenWidth)
      .Field("referenceScreenHeight", &T::referenceScreenHeight)
      .Field("destroyAtOnce", &T::destroyAtOnce)
      .Field("onlineCanvas", &T::onlineCanvas)
      .Field("nameLabel", &T::nameLabel)
      .Field("scoreLabel", &T::scoreLabel)
      .Field("hearts", &T::hearts)
      .Field("playerName", &T::playerName)
      .Field("state", &T::state)
      .Field("isLocalPlayer", &T::isLocalPlayer)
      .Field("rigidbody", &T::rigidbody)
      .Field("forceX", &T::forceX)
      .Field("forceY", &T::forceY)
      .Field("pinned", &T::pinned)
      .Field("pinPosition", &T::pinPosition)
      .Field("readyToThrow", &T::readyToThrow)
      .Field("distance", &T::distance)
      .Field("flips", &T::flips)
      .Field("survivalSeconds", &T::survivalSeconds)
      .Field("deaths", &T::deaths)
      .Field("won", &T::won)
      .Field("hitTarget", &T::hitTarget)
      .Field("destroyScore", &T::destroyScore)
      .Field("place", &T::place)
      // Private play state, for automation reads and tests.
      .Field("boxCollider", &T::boxCollider_)
      .Field("contactParts", &T::contactParts_)
      .Field("networkView", &T::networkView_)
      .Field("survivalSpawn", &T::survivalSpawn_)
      .Field("swipeStart", &T::swipeStart_)
      .Field("swipeEnd", &T::swipeEnd_)
      .Field("restSeconds", &T::restSeconds_)
      .Field("endPending", &T::endPending_)
      .Field("airborne", &T::airborne_)
      .Field("heldAtSpawn", &T::heldAtSpawn_)
      .Field("heldSeconds", &T::heldSeconds_)
      .Field("replacementPending", &T::replacementPending_)
      .Field("countingFlips", &T::countingFlips_)
      .Field("lastAngle", &T::lastAngle_)
      .Field("turnedDegrees", &T::turnedDegrees_)
      .Field("sentFlips", &T::sentFlips_)
      .Field("sentUseGravity", &T::sentUseGravity_)
      .Field("sentIsKinematic", &T::sentIsKinematic_)
      .Call("Throw", &T::Throw)
      .Call("EndPlay", &T::EndPlay);
}

}  // namespace flipstick
