// Contact and trigger events: one begin per touch, both sides told, disabled colliders
// silent, child triggers, and callbacks that change the scene under the dispatcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/physics/physics_probe.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

class EventsTest : public PhysicsTest {};

TEST_F(EventsTest, AContactBeginsOncePerTouchAndBothSidesHearOfIt) {
  Object& floor = MakeFloor();
  ContactProbe& ground = Probe(floor);
  RigidBody& box = MakeBody("Box", {0, 2, 0});
  ContactProbe& falling = Probe(box.object());
  Steps(250);  // lands, rests, falls asleep
  ASSERT_TRUE(box.IsSleeping());
  ASSERT_EQ(falling.seen.size(), 1u);
  const ContactProbe::Seen& hit = falling.seen[0];
  EXPECT_FALSE(hit.trigger);
  EXPECT_EQ(hit.other, "Floor");
  EXPECT_EQ(hit.tag, "MainObject");
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);  // from the floor toward the box
  // It fell 1.5 units: the floor comes at it at sqrt(2 g h), give or take the last step.
  EXPECT_NEAR(hit.relativeVelocity.y, std::sqrt(2.0f * 9.81f * 1.5f), 0.25f);
  ASSERT_EQ(ground.seen.size(), 1u);
  EXPECT_EQ(ground.seen[0].other, "Box");
  EXPECT_NEAR(ground.seen[0].normal.y, -1.0f, 1e-4f);
  EXPECT_NEAR(ground.seen[0].relativeVelocity.y, -hit.relativeVelocity.y, 1e-5f);
  EXPECT_NEAR(box.position().y, 0.5f, 0.01f);
  // Lifted off and dropped again: a second touch.
  box.set_position({0, 1.5f, 0});
  Steps(60);
  EXPECT_EQ(falling.contacts(), 2);
  EXPECT_EQ(ground.contacts(), 2);
}

TEST_F(EventsTest, ATriggerReportsOneEntryPerPassToBothSides) {
  Object& zone = MakeBox("Zone", {0, 0, 0}, Vec3(2));
  zone.GetComponent<BoxCollider>()->set_isTrigger(true);
  ContactProbe& zoneProbe = Probe(zone);
  RigidBody& body = MakeBody("Runner", {-5, 0, 0});
  body.set_useGravity(false);
  body.set_velocity({5, 0, 0});
  ContactProbe& runner = Probe(body.object());
  Steps(150);  // in at x = -1.5, out at 1.5, well past it at 10
  EXPECT_NEAR(body.position().x, 10.0f, 1e-3f);  // a trigger does not stop it
  ASSERT_EQ(zoneProbe.seen.size(), 1u);
  EXPECT_TRUE(zoneProbe.seen[0].trigger);
  EXPECT_EQ(zoneProbe.seen[0].other, "Runner");
  ASSERT_EQ(runner.seen.size(), 1u);
  EXPECT_TRUE(runner.seen[0].trigger);
  EXPECT_EQ(runner.seen[0].other, "Zone");
  // Entered about when its face reached the zone's: x = -1.5 after 0.7 s.
  EXPECT_NEAR(static_cast<float>(runner.seen[0].step), 36.0f, 2.0f);
  body.set_position({-5, 0, 0});
  Steps(100);
  EXPECT_EQ(zoneProbe.triggers(), 2);
  EXPECT_EQ(runner.triggers(), 2);
}

TEST_F(EventsTest, DisabledCollidersReportNothing) {
  struct Case {
    const char* name;
    std::function<void(Object& zone, RigidBody& runner)> silence;
  };
  const Case cases[] = {
      {"trigger disabled", [](Object& zone, RigidBody&) { zone.GetComponent<BoxCollider>()->set_enabled(false); }},
      {"trigger's object inactive", [](Object& zone, RigidBody&) { zone.SetActive(false); }},
      {"runner's collider disabled", [](Object&, RigidBody& r) { r.GetComponent<BoxCollider>()->set_enabled(false); }},
      {"runner's object inactive", [](Object&, RigidBody& r) { r.object().SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& zone = MakeBox("Zone", {0, 0, 0}, Vec3(2));
    zone.GetComponent<BoxCollider>()->set_isTrigger(true);
    Object& wall = MakeBox("Wall", {3, 0, 0}, Vec3(0.5f, 4, 4));
    ContactProbe& zoneProbe = Probe(zone);
    ContactProbe& wallProbe = Probe(wall);
    RigidBody& runner = MakeBody("Runner", {-5, 0, 0});
    runner.set_useGravity(false);
    runner.set_velocity({5, 0, 0});
    ContactProbe& runnerProbe = Probe(runner.object());
    c.silence(zone, runner);
    Steps(100);
    EXPECT_TRUE(zoneProbe.seen.empty());
    EXPECT_EQ(runnerProbe.triggers(), 0);
    // Only a runner that is still solid hits the wall.
    EXPECT_EQ(wallProbe.contacts(), runner.GetComponent<BoxCollider>()->isActiveAndEnabled() ? 1 : 0);
    for (Object* o : {&zone, &wall, &runner.object()}) engine_->Destroy(o);
    Steps(1);
  }
}

TEST_F(EventsTest, AColliderSwitchedOffAndOnWhileTouchingReportsAgain) {
  // A body resting inside a trigger, and a box resting on the floor.
  Object& zone = MakeBox("Zone", {10, 0, 0}, Vec3(3));
  zone.GetComponent<BoxCollider>()->set_isTrigger(true);
  RigidBody& inside = MakeBody("Inside", {10, 0, 0});
  inside.set_useGravity(false);
  ContactProbe& insideProbe = Probe(inside.object());
  MakeFloor();
  RigidBody& box = MakeBody("Box", {0, 0.5f, 0});
  ContactProbe& boxProbe = Probe(box.object());
  Steps(10);
  EXPECT_EQ(insideProbe.triggers(), 1);
  EXPECT_EQ(boxProbe.contacts(), 1);
  BoxCollider* const switched[] = {zone.GetComponent<BoxCollider>(), box.GetComponent<BoxCollider>()};
  for (BoxCollider* c : switched) c->set_enabled(false);
  Steps(1);
  for (BoxCollider* c : switched) c->set_enabled(true);
  Steps(10);
  EXPECT_EQ(insideProbe.triggers(), 2);
  EXPECT_EQ(boxProbe.contacts(), 2);
  // Switching to a trigger and back is a new touch too.
  box.GetComponent<BoxCollider>()->set_isTrigger(true);
  Steps(1);
  EXPECT_EQ(boxProbe.triggers(), 1);
  box.GetComponent<BoxCollider>()->set_isTrigger(false);
  box.set_position({0, 0.5f, 0});
  Steps(5);
  EXPECT_EQ(boxProbe.contacts(), 3);
}

TEST_F(EventsTest, ATriggerOnAChildObjectReportsToThatChildAndItsBody) {
  Object& floor = MakeFloor();
  ContactProbe& ground = Probe(floor);
  RigidBody& player = MakeBody("Player", {0, 3, 0});
  ContactProbe& playerProbe = Probe(player.object());
  // A contact part under the body, its trigger reaching a little below the solid box.
  Object& part = MakeBox("Foot", {0, -0.5f, 0}, Vec3(0.8f, 0.4f, 0.8f), &player.transform());
  part.GetComponent<BoxCollider>()->set_isTrigger(true);
  ContactProbe& partProbe = Probe(part);
  Steps(100);
  ASSERT_EQ(partProbe.seen.size(), 1u);
  EXPECT_TRUE(partProbe.seen[0].trigger);
  EXPECT_EQ(partProbe.seen[0].tag, "MainObject");
  EXPECT_EQ(partProbe.seen[0].mine, "Foot");
  // The body's object hears of its part's trigger and of its own landing; the trigger first.
  ASSERT_EQ(playerProbe.seen.size(), 2u);
  EXPECT_TRUE(playerProbe.seen[0].trigger);
  EXPECT_EQ(playerProbe.seen[0].mine, "Foot");
  EXPECT_FALSE(playerProbe.seen[1].trigger);
  EXPECT_EQ(playerProbe.seen[1].mine, "Player");
  EXPECT_LT(playerProbe.seen[0].step, playerProbe.seen[1].step);
  // The floor is told of each of the body's colliders.
  ASSERT_EQ(ground.seen.size(), 2u);
  EXPECT_EQ(ground.seen[0].other, "Foot");
  EXPECT_EQ(ground.seen[1].other, "Player");
  // The part rides along with the body.
  EXPECT_NEAR(part.transform().position().y, player.position().y - 0.5f, 1e-5f);
}

TEST_F(EventsTest, CallbacksMayChangeTheSceneUnderTheDispatcher) {
  struct Case {
    const char* name;
    std::function<void(ContactProbe& self, Collider& other)> act;
    std::function<void(RigidBody* box, Object* floor)> check;
    int actorContacts = 1;
  };
  const Case cases[] = {
      {"destroys the other object", [](ContactProbe& self, Collider& other) { self.engine().Destroy(&other.object()); },
       [](RigidBody* box, Object* floor) {
         EXPECT_EQ(floor, nullptr);
         EXPECT_LT(box->position().y, 0.0f);  // nothing to rest on
       }},
      {"destroys its own object", [](ContactProbe& self, Collider&) { self.engine().Destroy(&self.object()); },
       [](RigidBody* box, Object* floor) {
         EXPECT_EQ(box, nullptr);
         EXPECT_NE(floor, nullptr);
       }},
      {"destroys the other collider", [](ContactProbe& self, Collider& other) { self.engine().Destroy(&other); },
       [](RigidBody* box, Object*) { EXPECT_LT(box->position().y, 0.0f); }},
      {"turns the other into a trigger", [](ContactProbe&, Collider& other) { other.set_isTrigger(true); },
       [](RigidBody* box, Object*) { EXPECT_LT(box->position().y, 0.0f); }},
      {"adds a collider to itself",
       [](ContactProbe& self, Collider&) {
         if (self.seen.size() == 1) self.object().AddComponent<BoxCollider>()->set_size({3, 1, 3});
       },
       [](RigidBody* box, Object*) { EXPECT_NEAR(box->position().y, 0.5f, 0.02f); }, 2},  // the new one lands too
      {"disables its own collider", [](ContactProbe& self, Collider&) { self.GetComponent<BoxCollider>()->set_enabled(false); },
       [](RigidBody* box, Object*) { EXPECT_LT(box->position().y, 0.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Object> floor = &MakeFloor();
    RigidBody& box = MakeBody("Box", {0, 1, 0});
    Ref<RigidBody> boxRef = &box;
    ContactProbe& actor = Probe(box.object());
    actor.onEvent = c.act;
    // Other receivers on both sides: none may be called with a destroyed side.
    for (ContactProbe* p : {&Probe(box.object()), &Probe(*floor), &Probe(*floor)}) {
      p->onEvent = [](ContactProbe& self, Collider& other) {
        EXPECT_FALSE(self.destroyed());
        EXPECT_FALSE(other.destroyed());
      };
    }
    Steps(60);
    c.check(boxRef.get(), floor.get());
    if (boxRef) {
      EXPECT_EQ(actor.contacts(), c.actorContacts);
    }
    if (floor) engine_->Destroy(floor.get());
    if (boxRef) engine_->Destroy(&boxRef->object());
    Steps(1);
  }
}

TEST_F(EventsTest, EventsArriveInCreationOrder) {
  MakeFloor();
  std::vector<std::string> order;
  const std::pair<const char*, float> boxes[] = {{"A", 4.0f}, {"B", -4.0f}, {"C", 0.0f}};
  for (const auto& [name, x] : boxes)
    Probe(MakeBody(name, {x, 0.5f, 0}).object()).onEvent = [&order](ContactProbe& self, Collider&) {
      order.push_back(self.object().name());
    };
  Steps(2);
  EXPECT_THAT(order, ElementsAre("A", "B", "C"));
}

}  // namespace
}  // namespace flipstick::testing
