#pragma once
// A destroy-mode target. The spawner sets the lane it was launched from (`lane`); before its
// first frame it is pushed up and sideways by that lane's force and given a random spin. A hit
// by a player object scores for the local player, blows the target up and earns a fresh object.
#include <array>

#include "core/math.h"

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class RigidBody;
class ThrowObject;

class DestroyTarget : public Component {
 public:
  // The lane a target is launched from: high and back (towards -x), up and ahead (+x), or
  // flat along x.
  enum class Lane { Back = 0, Ahead = 1, Flat = 2 };

  Ref<RigidBody> rigidbody;
  Lane lane = Lane::Back;  // the lane it was launched from

  void OnCreate() override;  // offline: drops the network components
  void OnStart() override;   // the launch
  void OnContactBegin(const Contact& contact) override;  // the hit rule

  // Room message "DestroyMultiplayer" for a target: the master client removes it from the room,
  // every copy shows the explosion. The sender goes to every peer including this one.
  void DestroyMultiplayer(int idView);
  void DestroyMultiplayer_RPC();

  // The launch force of a lane and the spin every target gets, drawn in the order x, y, z.
  static Vec3 DrawLaunchForce(Lane lane);
  static Vec3 DrawLaunchTorque();
  // A local explosion at `position`, turned about x by a random whole number of degrees.
  static void Explode(Engine& engine, const Vec3& position);

  static void Describe(TypeBuilder<DestroyTarget>& t);

 private:
  // Hit: offline already destroyed, online on its way out of the room; later contacts do nothing.
  bool spent_ = false;
  bool removalAsked_ = false;  // online: this peer has asked the room once
};

template <> struct EnumNames<DestroyTarget::Lane> {
  static constexpr std::array values{std::pair{DestroyTarget::Lane::Back, "Back"},
                                     std::pair{DestroyTarget::Lane::Ahead, "Ahead"},
                                     std::pair{DestroyTarget::Lane::Flat, "Flat"}};
};

}  // namespace flipstick
