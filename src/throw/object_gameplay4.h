#pragma once
// A destroy-mode target. The spawner sets the lane it was launched from (`type`); before its
// first frame it is pushed up and sideways by that lane's force and given a random spin. A hit
// by a player object scores for the local player, blows the target up and earns a fresh object.
#include <array>

#include "core/math.h"

#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class RigidBody;
class ThrowObject;

class ObjectGameplay4 : public Component {
 public:
  enum class Type { type1 = 0, type2 = 1, type3 = 2 };

  Ref<RigidBody> rigidbody;
  Type type = Type::type1;  // the lane it was launched from

  void OnCreate() override;  // offline: drops the network components
  void OnStart() override;   // the launch
  void OnContactBegin(const Contact& contact) override;  // the hit rule

  // Room message "DestroyMultiplayer" for a target: the master client removes it from the room,
  // every copy shows the explosion. The sender goes to every peer including this one.
  void DestroyMultiplayer(int idView);
  void DestroyMultiplayer_RPC();

  // The launch force of a lane and the spin every target gets, drawn in the order x, y, z.
  static Vec3 DrawLaunchForce(Type type);
  static Vec3 DrawLaunchTorque();
  // A local explosion at `position`, turned about x by a random whole number of degrees.
  static void Explode(Engine& engine, const Vec3& position);

  static void Describe(TypeBuilder<ObjectGameplay4>& t);

 private:
  bool spent_ = false;  // hit offline: already destroyed, later contacts of the step do nothing
};

template <> struct EnumNames<ObjectGameplay4::Type> {
  static constexpr std::array values{std::pair{ObjectGameplay4::Type::type1, "type1"},
                                     std::pair{ObjectGameplay4::Type::type2, "type2"},
                                     std::pair{ObjectGameplay4::Type::type3, "type3"}};
};

}  // namespace flipstick
