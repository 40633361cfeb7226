// The world as content and tools see it: bodies and colliders from scene files, repeatable
// runs, scene loads, the automation report, and the shipped physics lab.
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/automation.h"
#include "app/game_types.h"
#include "platform/content/component_types.h"
#include "platform/content/content_error.h"
#include "platform/physics/lab_components.h"
#include "platform/physics/physics_probe.h"
#include "platform/preferences/preferences.h"

namespace flipstick::testing {
namespace {

using ::testing::HasSubstr;

// A pile that tumbles: boxes dropped at angles onto each other, a hull, a spinner and a zone.
constexpr const char* kPile = R"({"objects": [
  {"name": "Floor", "tag": "MainObject", "position": [0, -0.5, 0],
   "components": [{"type": "MeshCollider", "mesh": {"shape": "Box", "size": [30, 1, 30]}}]},
  {"name": "A", "position": [0, 1, 0], "rotation": [10, 20, 30],
   "components": [{"type": "RigidBody", "mass": 2}, {"type": "BoxCollider", "size": [1, 0.5, 2]}, {"type": "ContactProbe"}]},
  {"name": "B", "position": [0.3, 2.5, 0.2], "rotation": [45, 0, 15],
   "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]},
  {"name": "C", "position": [-0.2, 4, -0.1], "rotation": [0, 30, 60],
   "components": [{"type": "RigidBody", "angularVelocity": [0, 3, 0]},
                  {"type": "MeshCollider", "mesh": {"shape": "Cylinder", "radius": 0.4, "height": 1, "segments": 12}},
                  {"type": "ContactProbe"}],
   "children": [{"name": "Arm", "position": [0.8, 0, 0],
                 "components": [{"type": "BoxCollider", "size": [1, 0.2, 0.2]}, {"type": "ContactProbe"}]}]},
  {"name": "Spinner", "position": [4, 1, 0],
   "components": [{"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "LabTorque", "torque": [0, 0, -1000000]}]},
  {"name": "Zone", "position": [0, 1.5, 0],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 0.5, 3]}, {"type": "ContactProbe"}]}
]})";

// Replaces the base SetUp instead of extending it, since the build list and the scene files are
// written before the engine starts. The probe type has to be registered before the pile is loaded,
// because that scene names it.
class WorldTest : public PhysicsTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Pile", "Other"});
    WriteScene("Pile", kPile);
    WriteScene("Other", R"({"objects": []})");
    StartEngine();
    engine_->types().Register<ContactProbe>("ContactProbe");
  }
};

// Every pose and velocity of every step, and every event in order, as raw bytes.
std::vector<unsigned char> Trajectory(Engine& engine, int steps) {
  std::vector<unsigned char> bytes;
  // Copies a value's memory as it is, so it suits only plain values without pointers or padding.
  // Comparing bytes is stricter than comparing floats: 0 and -0 differ, and equal NaN patterns
  // match.
  auto put = [&](const auto& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
  };
  // Loading is part of the run, so each trajectory starts from the scene file and not from what an
  // earlier run left behind.
  EXPECT_TRUE(engine.LoadSceneNow("Pile"));
  for (int i = 0; i < steps; ++i) {
    engine.RunFrame(0.02f);
    // The order in which objects are visited shapes the bytes too, so it has to repeat along with
    // the motion.
    engine.activeScene().ForEachObject([&](Object& o) {
      put(o.transform().position());
      put(o.transform().rotation());
      if (const RigidBody* body = o.GetComponent<RigidBody>()) {
        put(body->velocity());
        put(body->angularVelocity());
      }
      if (const ContactProbe* probe = o.GetComponent<ContactProbe>())
        for (const ContactProbe::Seen& s : probe->seen) {  // so far: the dump shows when each came
          // Names go in without a length or separator, which is enough because dumps are only
          // compared and never read back. An event that came one step late would shift everything
          // after it.
          bytes.insert(bytes.end(), s.other.begin(), s.other.end());
          put(s.normal);
          put(s.relativeVelocity);
        }
    });
  }
  return bytes;
}

TEST_F(WorldTest, TheSameSceneAndInputsRepeatBitForBit) {
  const std::vector<unsigned char> first = Trajectory(*engine_, 300);
  // Something happened: the pile moved and touched.
  ASSERT_NE(engine_->Find("C"), nullptr);
  // C starts at height 4, so this shows that it fell. Together with the zone's count it keeps two
  // motionless runs from passing as a repeat.
  EXPECT_LT(engine_->Find("C")->transform().position().y, 2.0f);
  EXPECT_GT(engine_->Find("Zone")->GetComponent<ContactProbe>()->triggers(), 0);

  // A second engine, and the same engine after another scene: a fresh world each time.
  Engine other(EngineConfig{content_.path(), Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypesForTests(other.types());
  other.types().Register<ContactProbe>("ContactProbe");
  InstallPhysics(other);
  const std::vector<unsigned char> second = Trajectory(other, 300);
  // Checked with an assertion that stops the test, because memcmp reads first.size() bytes from
  // both buffers.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);

  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  // Seven steps in the empty scene put this engine's past out of line with the first run's, so
  // anything carried over from before a load would show in the third.
  Frames(7, 0.02f);
  const std::vector<unsigned char> third = Trajectory(*engine_, 300);
  ASSERT_EQ(first.size(), third.size());
  EXPECT_EQ(std::memcmp(first.data(), third.data(), first.size()), 0);
}

TEST_F(WorldTest, ContentSetsEveryFieldAndNamesBadValues) {
  WriteScene("Fields", R"({"objects": [
    {"name": "Body", "components": [
      {"type": "RigidBody", "mass": 3, "drag": 0.5, "angularDrag": 0.25, "useGravity": false, "isKinematic": true,
       "maxAngularVelocity": 12, "freezeRotation": true, "constraints": ["FreezePositionZ", "FreezeRotationX"],
       "velocity": [1, 2, 3], "angularVelocity": [0, 0, 4]},
      {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 3, 4]},
      {"type": "MeshCollider", "enabled": false, "convex": true, "mesh": {"shape": "Capsule", "radius": 0.3, "height": 2}}]}]})");
  // The engine from SetUp was started with another build list, so the list is written anew and the
  // engine started again before the scene is loaded.
  WriteBuildList({"Fields"});
  StartEngine();
  ASSERT_TRUE(engine_->LoadSceneNow("Fields"));
  Object& o = *engine_->Find("Body");
  const RigidBody& body = *o.GetComponent<RigidBody>();
  EXPECT_EQ(body.mass(), 3.0f);
  EXPECT_EQ(body.drag(), 0.5f);
  EXPECT_EQ(body.angularDrag(), 0.25f);
  EXPECT_FALSE(body.useGravity());
  EXPECT_TRUE(body.isKinematic());
  EXPECT_EQ(body.maxAngularVelocity(), 12.0f);
  EXPECT_TRUE(body.freezeRotation());
  // Equality of the whole mask shows that freezeRotation is kept apart: it's on in this scene, yet
  // adds no rotation bits beyond the one listed.
  EXPECT_EQ(body.constraints().mask, Constraints::kFreezePositionZ | Constraints::kFreezeRotationX);
  EXPECT_EQ(body.velocity(), Vec3(1, 2, 3));
  const BoxCollider& box = *o.GetComponent<BoxCollider>();
  EXPECT_TRUE(box.isTrigger());
  EXPECT_EQ(box.center(), Vec3(0, 1, 0));
  EXPECT_EQ(box.size(), Vec3(2, 3, 4));
  const MeshCollider& mesh = *o.GetComponent<MeshCollider>();
  EXPECT_FALSE(mesh.enabled());
  EXPECT_TRUE(mesh.convex());
  EXPECT_EQ(mesh.mesh().kind, MeshKind::Capsule);
  EXPECT_EQ(mesh.mesh().height, 2.0f);
  // Fields read back as content writes them.
  const TypeInfo* type = engine_->types().Find("RigidBody");
  // Encoding turns the mask back into names, in the order shown, so two bits give exactly two
  // names.
  EXPECT_EQ(type->Field("constraints")->encode(body), Json::parse(R"(["FreezePositionZ", "FreezeRotationX"])"));

  WriteScene("Bad", R"({"objects": [{"name": "X", "components": [
    {"type": "RigidBody", "constraints": ["FreezeSideways"]},
    {"type": "MeshCollider", "mesh": {"shape": "Sphere", "height": 1}}]}]})");
  // The good scene is listed beside the bad one. With exactly two errors expected, it must add
  // none, and the first bad component must not keep the second from being reported.
  WriteBuildList({"Fields", "Bad"});
  StartEngine();
  engine_->types().Register<ContactProbe>("ContactProbe");
  const auto errors = engine_->CheckContent();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0].ToString(), HasSubstr("/objects/0/components/0/constraints"));
  // This name doesn't occur in the bad scene, so finding it shows that the message lists the
  // values that would have been accepted.
  EXPECT_THAT(errors[0].ToString(), HasSubstr("FreezeRotationZ"));
  EXPECT_THAT(errors[1].ToString(), HasSubstr("/objects/0/components/1/mesh"));
  EXPECT_THAT(errors[1].ToString(), HasSubstr("\"height\": not a parameter of Sphere"));
}

TEST_F(WorldTest, StaticMeshesAndHullsCollideAsTheirShapes) {
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  Object& floor = engine_->CreateObject("Floor");
  MeshShape slab;
  slab.size = {20, 1, 20};
  floor.transform().set_position({0, -0.5f, 0});
  // No body is added to this object, so the mesh is a static collider. Its top face is at -0.5 +
  // 0.5 = 0.
  floor.AddComponent<MeshCollider>()->set_mesh(slab);  // triangles
  Object& can = engine_->CreateObject("Can");
  can.transform().set_position({0, 2, 0});
  can.AddComponent<RigidBody>();
  MeshShape cylinder;
  cylinder.kind = MeshKind::Cylinder;
  cylinder.radius = 0.5f;
  cylinder.height = 1.0f;
  can.AddComponent<MeshCollider>()->set_mesh(cylinder);  // its hull, on a body
  // Three seconds, while the drop of 1.5 from the can's lower end to the floor takes a little over
  // half a second, which leaves time to settle.
  Steps(150);
  // Standing on its flat end: its centre half its height above the floor, give or take the hull's margin.
  EXPECT_NEAR(can.transform().position().y, 0.5f, 0.02f);
  // The height can't tell standing from lying here, as the radius and half the height are both
  // 0.5. The direction of the can's up axis decides it.
  EXPECT_NEAR(can.transform().up().y, 1.0f, 1e-3f);
}

TEST_F(WorldTest, BodiesKeptAcrossLoadsKeepMoving) {
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  RigidBody& body = MakeBody("Kept", {0, 0, 0});
  body.set_useGravity(false);
  body.set_velocity({1, 0, 0});
  // Has to come before the load, which would otherwise take the object away with its scene and
  // leave the reference dangling.
  engine_->KeepAcrossLoads(body.object());
  Steps(10);
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  Steps(10);
  // Ten steps on each side of the load give 20 * 0.02 = 0.4, so the load itself neither moves the
  // body nor costs it a step.
  EXPECT_NEAR(body.position().x, 20 * kStep, 1e-5f);
  EXPECT_EQ(body.velocity(), Vec3(1, 0, 0));
}

TEST_F(WorldTest, TheObjectsRequestReportsBodyVelocities) {
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  RigidBody& body = MakeBody("Mover", {0, 0, 0});
  body.set_useGravity(false);
  body.set_velocity({2, 0, 0});
  body.set_angularVelocity({0, 1.5f, 0});
  MakeBox("Still", {5, 0, 0});
  AutomationDriver driver(*engine_, kStep, nullptr);
  Steps(1);
  const Json reply = driver.Handle(R"({"op": "objects", "component": "BoxCollider"})");
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  // Both objects have a box collider and so match the request, but only the first has a body. The
  // checks below rely on the reply listing them in the order they were made.
  ASSERT_EQ(reply["objects"].size(), 2u);
  const Json& mover = reply["objects"][0];
  EXPECT_EQ(mover["name"], "Mover");
  EXPECT_EQ(mover["velocity"], Json::parse("[2.0, 0.0, 0.0]"));
  // The body keeps its default angular drag, taken here as 0.05, so one step leaves 1.5 * 0.999 =
  // 1.4985. The linear velocity is compared exactly, which requires that its default drag be zero.
  EXPECT_NEAR(mover["angular_velocity"][1].get<float>(), 1.5f * (1.0f - 0.05f * kStep), 1e-6f);
  // A collider without a body has no velocity entry at all, so a reader can tell it from a body at
  // rest.
  EXPECT_FALSE(reply["objects"][1].contains("velocity"));
}

// The shipped lab scene, in process: what the end-to-end check drives from outside.
TEST(PhysicsLabTest, TheShippedLabSceneLoadsAndBehaves) {
  Engine engine(EngineConfig{ShippedContentDir(), Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypesForTests(engine.types());
  InstallPhysics(engine);
  ASSERT_TRUE(engine.LoadSceneNow("PhysicsLab"));
  EXPECT_EQ(engine.Find("Floor")->tag(), "MainObject");
  // Two seconds of play, enough for the dropped box to come to rest with its centre at half a
  // unit.
  for (int i = 0; i < 100; ++i) engine.RunFrame(0.02f);
  EXPECT_NEAR(engine.Find("DropBox")->transform().position().y, 0.5f, 0.01f);
  // The spinner is expected at the same limit of 7 that the motion tests find as the default cap,
  // turning in the negative direction.
  EXPECT_NEAR(engine.Find("Spinner")->GetComponent<RigidBody>()->angularVelocity().z, -7.0f, 1e-4f);
  EXPECT_LT(engine.Find("Dart")->transform().position().x, -5.0f);
  // Asks for at least one entry and not an exact count, so something that leaves the zone and
  // enters again doesn't fail the test.
  EXPECT_GE(engine.Find("TriggerZone")->GetComponent<LabTriggerLog>()->entries, 1);
}

}  // namespace
}  // namespace flipstick::testing
