/*
 * Carries an object's pose and velocity through its NetworkView. Each component registers a
 * Serialize callback in OnCreate; the same function writes on the sending side and reads on the
 * receiving side, where the values are only stored. OnPhysicsStep then applies them to copies and
 * leaves the owner's object alone. Reads must mirror the writes in order and in their flags.
 */
#include "online/network_motion.h"

#include "platform/content/component_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
// Send once per physics step, write records every second step.
void FollowPhysicsRate(RoomScene& room, float dt) {
  // A step of 0.02 s gives 50 sends and 25 writes per second; the cast drops any fraction.
  const int send = static_cast<int>(1000.0f / (dt * 1000.0f));
  room.connection().SetSendRate(send);
  room.connection().SetSerializationRate(send / 2);
}
}  // namespace

void NetworkSmoothing::Describe(TypeBuilder<NetworkSmoothing>& t) {
  t.Field("isSyncPosition", &NetworkSmoothing::isSyncPosition)
      .Field("isSyncRotation", &NetworkSmoothing::isSyncRotation)
      .Field("isSyncScale", &NetworkSmoothing::isSyncScale)
      .Field("isLocalPosition", &NetworkSmoothing::isLocalPosition)
      .Field("turnWithPosition", &NetworkSmoothing::turnWithPosition)
      .Field("typeSyncPosition", &NetworkSmoothing::typeSyncPosition)
      .Field("typeSyncRotation", &NetworkSmoothing::typeSyncRotation);
}

void NetworkSmoothing::OnCreate() {
  view_ = GetComponent<NetworkView>();
  if (NetworkView* view = view_.get()) view->Observe(this, [this](MotionStream& s) { Serialize(s); });
}

void NetworkSmoothing::OnStart() {
  // The law gets its settings only here: changing typeSyncPosition or its neighbours later has no
  // effect on the easing, while Serialize reads the isSync flags live.
  law_.positionLaw = typeSyncPosition;
  law_.rotationLaw = typeSyncRotation;
  law_.syncPosition = isSyncPosition;
  law_.syncRotation = isSyncRotation;
  law_.localPosition = isLocalPosition;
  law_.turnWithPosition = turnWithPosition;
  law_.Reset(Position(), transform().rotation());
  realScale_ = transform().localScale();
  RoomScene* room = RoomScene::Of(engine());
  // Outside a room there is nothing to follow, so the component switches itself off before it
  // touches the send rates.
  if (!room || !room->connection().inRoom()) return set_enabled(false);
  FollowPhysicsRate(*room, engine().clock().physicsStep());
}

void NetworkSmoothing::OnPhysicsStep() {
  const float dt = engine().clock().physicsStep();
  // Repeated in each step, on owner and copy alike, so the rates follow a changed physics step.
  if (RoomScene* room = RoomScene::Of(engine())) FollowPhysicsRate(*room, dt);
  const NetworkView* view = view_.get();
  if (!view || view->isMine) return;  // the owner's copy moves by its own physics
  Vec3 position = Position();
  Quat rotation = transform().rotation();
  law_.Step(dt, position, rotation);
  if (isLocalPosition) {
    transform().set_localPosition(position);
  } else {
    transform().set_position(position);
  }
  transform().set_rotation(rotation);
  if (isSyncScale) transform().set_localScale(realScale_);
}

Vec3 NetworkSmoothing::Position() const {
  return isLocalPosition ? transform().localPosition() : transform().position();
}

void NetworkSmoothing::Serialize(MotionStream& s) {
  if (s.isWriting()) {
    if (isSyncPosition) s.Write(Position());
    if (isSyncRotation) s.Write(transform().rotation());
    if (isSyncScale) s.Write(transform().localScale());
    return;
  }
  // Preloaded with the current targets, so a part that is not synchronized keeps its value when
  // all three are handed on.
  Vec3 position = law_.realPos;
  Quat rotation = law_.realRot;
  Vec3 scale = realScale_;
  if (isSyncPosition) s.Read(position);
  if (isSyncRotation) s.Read(rotation);
  if (isSyncScale) s.Read(scale);
  // Nothing is stored until every read has succeeded; a record that fails part way leaves the old
  // targets whole.
  if (!s.ok()) return;
  law_.Receive(position, rotation);
  realScale_ = scale;
}

void NetworkRigidbody::Describe(TypeBuilder<NetworkRigidbody>& t) {
  t.Field("m_SynchronizeVelocity", &NetworkRigidbody::m_SynchronizeVelocity)
      .Field("m_SynchronizeAngularVelocity", &NetworkRigidbody::m_SynchronizeAngularVelocity);
}

void NetworkRigidbody::OnCreate() {
  body_ = GetComponent<RigidBody>();
  view_ = GetComponent<NetworkView>();
  if (NetworkView* view = view_.get()) view->Observe(this, [this](MotionStream& s) { Serialize(s); });
}

void NetworkRigidbody::OnPhysicsStep() {
  const NetworkView* view = view_.get();
  RigidBody* body = body_.get();
  if (!view || view->isMine || !body) return;
  // Whatever the flags: a copy whose velocity is not sent is held still.
  body->set_angularVelocity(angularVelocityReceived_);
  body->set_velocity(velocityReceived_);
}

void NetworkRigidbody::Serialize(MotionStream& s) {
  RigidBody* body = body_.get();
  if (s.isWriting()) {
    // A missing body still writes zeros, because leaving the value out would shift whatever is
    // read after it at the other end.
    if (m_SynchronizeVelocity) s.Write(body ? body->velocity() : Vec3(0));
    if (m_SynchronizeAngularVelocity) s.Write(body ? body->angularVelocity() : Vec3(0));
    return;
  }
  // Stored only; OnPhysicsStep puts the values on the body, again in every step until the next
  // record replaces them.
  if (m_SynchronizeVelocity) s.Read(velocityReceived_);
  if (m_SynchronizeAngularVelocity) s.Read(angularVelocityReceived_);
}

}  // namespace flipstick
