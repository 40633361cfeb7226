/*
 * Steps the physics world, then turns the pairs that began touching into callbacks on scene
 * components. After each step the events move into delivering_ and go out in order, side A of a
 * pair before side B. Colliders and components are held as Refs and looked up again before each
 * callback, because an earlier one may have destroyed them. Unloading a scene resets the world.
 */
#include "platform/physics/physics_system.h"

#include "platform/content/component_types.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/lab_components.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world.h"
#include "platform/scene/engine.h"

namespace flipstick {

using physics_detail::PairEvent;

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics_detail::World>()) {
  // Trades lists with the world's events each step: sized alike, so neither grows in play.
  delivering_.reserve(256);
  receivers_.reserve(16);
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem::SpareRecords PhysicsSystem::spareRecords() const {
  return {world_->spareBodies(), world_->spareColliders()};
}

Vec3 PhysicsSystem::gravity() const { return world_->gravity(); }

void PhysicsSystem::set_gravity(const Vec3& gravity) { world_->set_gravity(gravity); }

void PhysicsSystem::PhysicsStep(float dt) {
  ++steps_;
  world_->Step(dt);
  Deliver();
}

void PhysicsSystem::SceneUnloading(Scene&) { world_->Reset(); }

void PhysicsSystem::Deliver() {
  // Taken out of the world first: a callback may load a scene, which resets it.
  world_->TakeEvents(delivering_);
  for (size_t i = 0; i < delivering_.size(); ++i) {
    DeliverSide(delivering_[i], true);
    DeliverSide(delivering_[i], false);
  }
  // Clearing keeps the capacity, which goes back to the world at the next trade.
  delivering_.clear();
}

void PhysicsSystem::DeliverSide(const PairEvent& e, bool sideA) {
  const Ref<Collider>& self = sideA ? e.a : e.b;
  const Ref<Collider>& other = sideA ? e.b : e.a;
  const Ref<RigidBody>& selfBody = sideA ? e.bodyA : e.bodyB;
  const Ref<RigidBody>& otherBody = sideA ? e.bodyB : e.bodyA;
  Collider* me = self.get();
  // An earlier callback may have destroyed either collider; this side then hears nothing.
  if (!me || !other) return;
  // The collider's object, then its body's object when that is another one.
  Ref<Object> first = &me->object();
  Ref<Object> second;
  // Left empty when the body sits on the collider's own object, whose components would otherwise
  // be called twice.
  if (RigidBody* body = selfBody.get(); body && &body->object() != &me->object()) second = &body->object();
  for (const Ref<Object>& receiver : {first, second}) {
    Object* o = receiver.get();
    if (!o) continue;
    receivers_.clear();
    // Callbacks may add or remove components, so the loop runs over a copied list of Refs and not
    // over the object's live one.
    for (const auto& c : o->components()) receivers_.emplace_back(c.get());
    for (const Ref<Component>& ref : receivers_) {
      Collider* mine = self.get();
      Collider* theirs = other.get();
      // Ends the whole side, not just this receiver, since no contact can be described without
      // both colliders.
      if (!mine || !theirs) return;
      Component* c = ref.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      if (e.trigger) {
        const TriggerContact contact{theirs, &theirs->object(), otherBody.get(), mine};
        c->OnTriggerEnter(contact);
      } else {
        Contact contact;
        contact.collider = theirs;
        contact.otherObject = &theirs->object();
        contact.otherBody = otherBody.get();
        contact.thisCollider = mine;
        contact.point = e.point;
        // The stored normal points from B toward A, so B gets it reversed: (0, 1, 0) for A is (0,
        // -1, 0) for B.
        contact.normal = sideA ? e.normal : -e.normal;
        // The other side's velocity minus the receiver's: with A at 2 and B at 5 along an axis, A
        // is told 3 and B is told -3.
        contact.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        c->OnContactBegin(contact);
      }
    }
  }
}

PhysicsSystem& InstallPhysics(Engine& engine) {
  // A repeated call returns the system already installed, so an engine gets only one from here.
  if (PhysicsSystem* existing = engine.system<PhysicsSystem>()) return *existing;
  return *engine.AddSystem(std::make_unique<PhysicsSystem>());
}

void RegisterPhysicsTypes(ComponentTypes& types) {
  types.Register<RigidBody>("RigidBody");
  types.Register<BoxCollider>("BoxCollider");
  types.Register<MeshCollider>("MeshCollider");
  types.Register<LabTorque>("LabTorque");
  types.Register<LabTriggerLog>("LabTriggerLog");
}

}  // namespace flipstick
