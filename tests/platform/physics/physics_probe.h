#pragma once
// Builders for small physics scenes and a component that records the events it is sent.
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {

class ContactProbe : public Component {
 public:
  struct Seen {
    bool trigger;
    std::string other;  // the other collider's object
    std::string tag;
    std::string mine;  // this side's collider's object
    Vec3 normal;
    Vec3 relativeVelocity;
    long long step;
  };
  std::vector<Seen> seen;
  // Runs after recording, with the other collider (the place to act inside a callback).
  std::function<void(ContactProbe&, Collider& other)> onEvent;

  int contacts() const { return Count(false); }
  int triggers() const { return Count(true); }

  void OnContactBegin(const Contact& c) override {
    seen.push_back({false, c.otherObject->name(), c.otherTag(), c.thisCollider->object().name(), c.normal,
                    c.relativeVelocity, Step()});
    if (onEvent) onEvent(*this, *c.collider);
  }
  void OnTriggerEnter(const TriggerContact& t) override {
    seen.push_back({true, t.otherObject->name(), t.otherTag(), t.thisCollider->object().name(), Vec3(0), Vec3(0), Step()});
    if (onEvent) onEvent(*this, *t.other);
  }
  static void Describe(TypeBuilder<ContactProbe>&) {}

 private:
  int Count(bool trigger) const {
    int n = 0;
    for (const Seen& s : seen) n += s.trigger == trigger;
    return n;
  }
  long long Step() const { return engine().system<PhysicsSystem>()->stepCount(); }
};

class PhysicsTest : public EngineTest {
 protected:
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    WriteBuildList({});
    StartEngine();
    engine_->types().Register<ContactProbe>("ContactProbe");
  }

  // A box collider on a new object; static unless a body is added to it or an ancestor.
  Object& MakeBox(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1.0f), Transform* parent = nullptr) {
    Object& o = engine_->CreateObject(name, parent);
    o.transform().set_localPosition(position);
    o.AddComponent<BoxCollider>()->set_size(size);
    return o;
  }
  // A dynamic box of `size`: body and collider on one object.
  RigidBody& MakeBody(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1.0f), float mass = 1.0f) {
    Object& o = MakeBox(name, position, size);
    RigidBody* body = o.AddComponent<RigidBody>();
    body->set_mass(mass);
    return *body;
  }
  // A floor whose top face is at y = 0.
  Object& MakeFloor(const std::string& tag = "MainObject") {
    Object& floor = MakeBox("Floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    floor.set_tag(tag);
    return floor;
  }
  ContactProbe& Probe(Object& o) { return *o.AddComponent<ContactProbe>(); }
  // Frames of exactly one physics step each.
  void Steps(int n) { Frames(n, kStep); }
};

}  // namespace flipstick::testing
