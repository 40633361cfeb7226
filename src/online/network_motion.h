#pragma once
// The motion of a network object between peers. On the owner (the master for room objects)
// both components write their part of the object's motion record; on every other peer they
// read it, and in every physics step NetworkSmoothing eases the copy towards the received pose
// (smoothing_law.h) while NetworkRigidbody sets the received velocity and spin, so the copy
// keeps moving between records. Both ends must carry the same components with the same
// settings: the record has no tags. Offline play removes both with the view.
#include "online/smoothing_law.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class MotionStream;
class NetworkView;
class RigidBody;

class NetworkSmoothing : public Component {
 public:
  bool isSyncPosition = true, isSyncRotation = true;
  bool isSyncScale = false;       // send the local scale; copies take it at once
  bool isLocalPosition = false;   // the position relative to the parent (copies never jump)
  bool turnWithPosition = false;  // the position's step also turns the rotation
  PositionLaw typeSyncPosition = PositionLaw::Lerp;
  RotationLaw typeSyncRotation = RotationLaw::Lerp;

  void OnCreate() override;
  void OnStart() override;
  void OnPhysicsStep() override;
  static void Describe(TypeBuilder<NetworkSmoothing>& t);

  const SmoothingLaw& law() const { return law_; }

 private:
  void Serialize(MotionStream& stream);
  Vec3 Position() const;
  Ref<NetworkView> view_;
  SmoothingLaw law_;
  Vec3 realScale_{1};
};

class NetworkRigidbody : public Component {
 public:
  bool m_SynchronizeVelocity = true, m_SynchronizeAngularVelocity = true;

  void OnCreate() override;
  void OnPhysicsStep() override;
  static void Describe(TypeBuilder<NetworkRigidbody>& t);

 private:
  void Serialize(MotionStream& stream);
  Ref<NetworkView> view_;
  Ref<RigidBody> body_;
  Vec3 velocityReceived_{0}, angularVelocityReceived_{0};
};

template <> struct EnumNames<PositionLaw> {
  static constexpr std::array values{std::pair{PositionLaw::Lerp, "Lerp"},
                                     std::pair{PositionLaw::MoveTowards, "MoveTowards"}};
};
template <> struct EnumNames<RotationLaw> {
  static constexpr std::array values{std::pair{RotationLaw::Lerp, "Lerp"},
                                     std::pair{RotationLaw::RotateTowards, "RotateTowards"}};
};

}  // namespace flipstick
