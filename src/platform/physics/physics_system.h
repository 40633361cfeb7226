#pragma once
// Rigid-body physics over Bullet: RigidBody, BoxCollider and MeshCollider components
// (rigid_body.h, collider.h), stepped once per fixed physics step of the clock (0.02 s; the
// engine bounds how many steps one frame runs).
//
// Each physics step, after every component's OnPhysicsStep:
//   1. the world catches up with the scene: new, destroyed, enabled, disabled, moved or
//      reshaped colliders and bodies, teleported transforms, changed body settings;
//   2. each awake dynamic body takes its gravity, the forces and torques added since the last
//      step, its drag and its angular cap into its velocities;
//   3. Bullet steps once by exactly the step (continuous collision for fast small bodies);
//   4. the new poses are written to the transforms;
//   5. the pairs that began touching are delivered: OnContactBegin for two solid colliders,
//      OnTriggerEnter when either is a trigger. Each side's collider object hears of it, and
//      the object of the body it belongs to when that is another object. Pairs go in the
//      creation order of their colliders, so a run repeats bit for bit with the same inputs.
// Callbacks may destroy objects, add or remove components and switch colliders; the world
// sees those changes at the next step.
//
// One world serves the loaded scenes; a scene load starts it afresh (see world.h).
#include <memory>
#include <vector>

#include "core/math.h"
#include "platform/physics/bullet_memory.h"
#include "platform/scene/handle.h"
#include "platform/scene/system.h"

namespace flipstick {

class Component;
class ComponentTypes;
class Engine;

namespace physics_detail {
class World;
struct PairEvent;
}  // namespace physics_detail

class PhysicsSystem : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  void PhysicsStep(float dt) override;
  void SceneUnloading(Scene& scene) override;

  Vec3 gravity() const;
  void set_gravity(const Vec3& gravity);
  long long stepCount() const { return steps_; }
  // Bullet's memory requests so far, and how many of them the heap served (bullet_memory.h).
  static physics_detail::BulletMemoryCounts bulletMemory() { return physics_detail::BulletMemory(); }

  // Records the world keeps ready for bodies and colliders to come (prepared instances').
  struct SpareRecords {
    size_t bodies = 0, colliders = 0;
  };
  SpareRecords spareRecords() const;

  // For the components.
  physics_detail::World& world() { return *world_; }

 private:
  void Deliver();
  void DeliverSide(const physics_detail::PairEvent& e, bool sideA);

  std::unique_ptr<physics_detail::World> world_;
  std::vector<physics_detail::PairEvent> delivering_;
  std::vector<Ref<Component>> receivers_;
  long long steps_ = 0;
};

// Adds the physics system to an engine (once, at start-up, before any scene loads).
PhysicsSystem& InstallPhysics(Engine& engine);
// RigidBody, BoxCollider, MeshCollider and the physics lab's components.
void RegisterPhysicsTypes(ComponentTypes& types);

}  // namespace flipstick
