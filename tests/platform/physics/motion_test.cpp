// How bodies move: the integrator, forces, the angular cap, kinematic bodies, sleep, drag,
// constraints, teleports, compound bodies and fast bodies against thin walls.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/physics/lab_components.h"
#include "platform/physics/physics_probe.h"

namespace flipstick::testing {
namespace {

// Held as a double, so the expected values in the free fall test carry almost no rounding of their
// own and its tolerances are left for the engine's float arithmetic.
constexpr double kG = 9.81;

// The rotation angle of a quaternion, in [0, pi].
float AngleOf(const Quat& q) { return 2.0f * std::acos(std::min(1.0f, std::abs(q.w))); }

class MotionTest : public PhysicsTest {};

// The sum form tells this integrator from others. The first step already falls 9.81 * 0.02^2 =
// 0.003924, where moving before accelerating would give 0. After 60 steps y is 10 - 0.003924 *
// 1830 = 2.819, while the continuous g t^2 / 2 would leave it at 2.937.
TEST_F(MotionTest, FreeFallFollowsTheClosedFormOfTheStep) {
  // Velocity first, then position: v_n = -g dt n, y_n = y0 - g dt^2 n (n + 1) / 2.
  RigidBody& box = MakeBody("DropBox", {0.0f, 10.0f, 0.0f});
  box.set_angularDrag(0.0f);
  for (int n = 1; n <= 60; ++n) {
    Steps(1);
    const double dt = kStep;
    EXPECT_NEAR(box.position().y, 10.0 - kG * dt * dt * n * (n + 1) / 2.0, 2e-4) << "step " << n;
    EXPECT_NEAR(box.velocity().y, -kG * dt * n, 1e-4) << "step " << n;
    EXPECT_EQ(box.position().x, 0.0f);
    EXPECT_EQ(box.position().z, 0.0f);
    EXPECT_EQ(box.angularVelocity(), Vec3(0.0f));
  }
}

// Feeds a NaN or an infinity through each of five ways to move a body. The neighbour stands three
// units away and never touches it, so a bad number there would have to come through the world they
// share.
TEST_F(MotionTest, NonFiniteMotionIsRefusedAndTheBodyPlaysOn) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  RigidBody& body = MakeBody("Thrown", {0.0f, 5.0f, 0.0f});
  RigidBody& neighbour = MakeBody("Neighbour", {0.0f, 5.0f, 3.0f});
  // Both bodies are already falling when the bad values arrive, so the refusals are tested on
  // bodies in play.
  Steps(2);
  ::testing::internal::CaptureStderr();
  body.set_velocity({nan, 0.0f, 0.0f});
  body.set_angularVelocity({0.0f, kInf, 0.0f});
  body.AddForce({0.0f, 0.0f, -kInf});
  body.AddTorque({nan, nan, nan});
  body.transform().set_position({0.0f, nan, 0.0f});
  Steps(30);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Thrown"), std::string::npos) << log;  // each refusal names its object
  // Five refused calls give five lines: each call is reported once, and not again in the 30 steps
  // that follow.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
  for (const RigidBody* b : {&body, &neighbour}) {
    EXPECT_TRUE(IsFinite(b->position())) << b->object().name();
    EXPECT_TRUE(IsFinite(b->velocity())) << b->object().name();
    EXPECT_TRUE(IsFinite(b->angularVelocity())) << b->object().name();
    // The comparison is false for a NaN as well, and a body that had stopped for good at a refused
    // call would have to be told apart by its height: gravity goes on acting after the refusals.
    EXPECT_LT(b->position().y, 5.0f) << "still falls";
  }
  // A finite throw afterwards works as ever.
  body.set_velocity({1.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_GT(body.position().x, 0.0f);
}

// The moments of inertia come to 13/6, 10/6 and 5/6, all different, so a swapped axis shows. Along
// x the force gives 8 * 0.02 / 2 = 0.08, and about z the torque gives 3 * 0.02 / (5/6) = 0.072.
TEST_F(MotionTest, OneStepOfForceOrTorqueChangesVelocityByImpulseOverMassOrInertia) {
  // A 1 x 2 x 3 box of mass 2: I = m (b^2 + c^2) / 12 about each axis.
  const Vec3 size(1.0f, 2.0f, 3.0f);
  const float mass = 2.0f;
  const Vec3 inertia = mass / 12.0f * Vec3(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                                           size.x * size.x + size.y * size.y);
  RigidBody& body = MakeBody("Body", {0, 0, 0}, size, mass);
  body.set_useGravity(false);
  body.set_angularDrag(0.0f);
  Steps(1);
  const Vec3 force(8.0f, -2.0f, 1.0f), torque(1.0f, 2.0f, 3.0f);
  body.AddForce(force);
  body.AddTorque(torque);
  Steps(1);
  // Dividing the torque axis by axis is right only while the box is unrotated, so that its own
  // axes are the world's, and while it has no spin yet.
  const Vec3 dv = force * kStep / mass, dw = torque * kStep / inertia;
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(body.velocity()[axis], dv[axis], 1e-6f) << "axis " << axis;
    EXPECT_NEAR(body.angularVelocity()[axis], dw[axis], 1e-6f) << "axis " << axis;
    // The new velocity already moves the body in the same step: along x, 0.08 * 0.02 = 0.0016.
    EXPECT_NEAR(body.position()[axis], dv[axis] * kStep, 1e-7f) << "axis " << axis;
  }
  // It acted for that step only.
  Steps(3);
  EXPECT_NEAR(body.velocity().x, dv.x, 1e-6f);
  // Compares the length of the spin and so leaves its axis free. A torque that went on acting
  // would make it grow.
  EXPECT_NEAR(glm::length(body.angularVelocity()), glm::length(dw), 1e-5f);
}

// Holds both arguments by reference across the wait, so the body and the variable must outlive the
// routine. Reading the velocity right after AddForce shows whether the force was only queued or
// applied on the spot.
Routine ForceAfterAStep(RigidBody& body, Vec3& seenRightAfter) {
  co_await NextPhysicsStep{};
  body.AddForce({10.0f, 0.0f, 0.0f});
  seenRightAfter = body.velocity();
}

TEST_F(MotionTest, AForceAddedAfterAStepActsInTheFollowingStep) {
  RigidBody& body = MakeBody("Body", {0, 0, 0});
  body.set_useGravity(false);
  Steps(1);
  // Starts at a value the routine can't produce here, so the check for zero also fails if the
  // routine never ran.
  Vec3 seen(-1.0f);
  body.StartRoutine(ForceAfterAStep(body, seen));
  Steps(1);  // the routine resumes after this frame's step and adds the force
  EXPECT_EQ(seen, Vec3(0.0f));
  EXPECT_EQ(body.velocity(), Vec3(0.0f));
  Steps(1);
  // With mass 1 the queued force gives 10 * 0.02 = 0.2, once.
  EXPECT_NEAR(body.velocity().x, 10.0f * kStep, 1e-6f);
}

TEST_F(MotionTest, TheAngularCapBoundsAHugeTorque) {
  struct Case {
    float cap;  // negative: the default
  };
  for (const Case c : {Case{-1.0f}, Case{3.0f}, Case{20.0f}}) {
    SCOPED_TRACE(c.cap);
    RigidBody& spinner = MakeBody("Spinner", {5, 5, 0});
    spinner.set_useGravity(false);
    // The negative case leaves the setter uncalled, so it is the body's own default that has to
    // equal 7.
    if (c.cap > 0.0f) spinner.set_maxAngularVelocity(c.cap);
    const float cap = c.cap > 0.0f ? c.cap : 7.0f;
    spinner.object().AddComponent<LabTorque>()->torque = {0.0f, 0.0f, -1000000.0f};
    Steps(1);  // the torque starts with the component, after this frame's step
    ASSERT_EQ(spinner.angularVelocity(), Vec3(0.0f));
    for (int n = 1; n <= 10; ++n) {
      Steps(1);
      EXPECT_NEAR(spinner.angularVelocity().z, -cap, 1e-5f * cap) << "step " << n;
      // It turned at the capped speed from the very first step (while the angle reads back).
      if (cap * kStep * static_cast<float>(n) < 3.0f) {
        // AngleOf folds back past half a turn, so larger angles can't be compared. At cap 20 a
        // step turns 0.4: step 7 is checked at 2.8, and step 8 at 3.2 is left out. At cap 7 all
        // ten steps are checked, up to 1.4.
        EXPECT_NEAR(AngleOf(spinner.rotation()), cap * kStep * static_cast<float>(n), 1e-4f) << "step " << n;
      }
    }
    EXPECT_EQ(spinner.position(), Vec3(5, 5, 0));
    // The next case builds its spinner at the same place, so this one has to be gone or the two
    // would overlap.
    engine_->Destroy(&spinner.object());
  }
}

// Goes through three stages on one body: forces without effect, motion by position that pushes
// another body, and a return to dynamic play.
TEST_F(MotionTest, KinematicBodiesIgnoreForcesAndGravityAndFollowTheirTransform) {
  RigidBody& body = MakeBody("Body", {0, 3, 0});
  body.set_isKinematic(true);
  for (int i = 0; i < 20; ++i) {
    body.AddForce({100, 100, 100});
    body.AddTorque({100, 100, 100});
    Steps(1);
  }
  EXPECT_EQ(body.position(), Vec3(0, 3, 0));
  EXPECT_EQ(body.rotation(), kIdentityRotation);
  EXPECT_EQ(body.angularVelocity(), Vec3(0.0f));
  // Moved by its transform, it moves there, and pushes a dynamic body in its way.
  RigidBody& pushed = MakeBody("Pushed", {1.2f, 3, 0});
  pushed.set_useGravity(false);
  Steps(1);
  for (int i = 1; i <= 10; ++i) {
    // The facing sides start 0.2 apart (0.5 and 0.7) and each step closes 0.05, so they meet at
    // the fourth. By the tenth the kinematic side is at 1.0, which the other body can only have
    // made room for by moving.
    body.set_position({0.05f * static_cast<float>(i), 3, 0});
    Steps(1);
    EXPECT_NEAR(body.worldCenterOfMass().x, 0.05f * static_cast<float>(i), 1e-6f);
  }
  EXPECT_GT(pushed.position().x, 1.2f);
  EXPECT_GT(pushed.velocity().x, 0.0f);
  // Dynamic again: gravity takes it.
  body.set_isKinematic(false);
  // Clears whatever velocity the driven motion left, so the fall below is due to gravity alone.
  body.set_velocity(Vec3(0.0f));
  Steps(5);
  EXPECT_LT(body.position().y, 3.0f);
}

TEST_F(MotionTest, GravityOffHoldsHeightExactly) {
  RigidBody& body = MakeBody("Body", {1, 7.25f, -2});
  body.set_useGravity(false);
  // Runs past the 150 steps after which the sleep test finds such a body asleep, so the exact
  // equality covers it both awake and at rest.
  Steps(200);
  EXPECT_EQ(body.position(), Vec3(1, 7.25f, -2));
  EXPECT_EQ(body.velocity(), Vec3(0.0f));
}

// Each case pairs a change with a test of its effect, because waking alone isn't enough: the body
// must be awake at once, before a step is taken, and must then have moved within three steps.
TEST_F(MotionTest, SleepNeverHidesAChange) {
  struct Case {
    const char* name;
    std::function<void(RigidBody&)> change;
    std::function<bool(RigidBody&)> moved;
  };
  const Case cases[] = {
      {"gravity on", [](RigidBody& b) { b.set_useGravity(true); }, [](RigidBody& b) { return b.position().y < 5.0f; }},
      {"velocity", [](RigidBody& b) { b.set_velocity({1, 0, 0}); }, [](RigidBody& b) { return b.position().x > 0.0f; }},
      {"angular velocity", [](RigidBody& b) { b.set_angularVelocity({0, 1, 0}); },
       [](RigidBody& b) { return AngleOf(b.rotation()) > 0.0f; }},
      {"force", [](RigidBody& b) { b.AddForce({50, 0, 0}); }, [](RigidBody& b) { return b.position().x > 0.0f; }},
      {"torque", [](RigidBody& b) { b.AddTorque({0, 50, 0}); }, [](RigidBody& b) { return AngleOf(b.rotation()) > 0.0f; }},
      {"kinematic and moved",
       [](RigidBody& b) {
         b.set_isKinematic(true);
         b.set_position({2, 5, 0});
       },
       [](RigidBody& b) { return b.worldCenterOfMass().x == 2.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody& body = MakeBody("Body", {0, 5, 0});
    body.set_useGravity(false);
    Steps(150);  // three seconds at rest
    // Without this a body that never slept would pass every case and prove nothing.
    ASSERT_TRUE(body.IsSleeping());
    c.change(body);
    EXPECT_FALSE(body.IsSleeping());
    Steps(3);
    EXPECT_TRUE(c.moved(body));
    engine_->Destroy(&body.object());
  }
}

// The box rests with its centre at 0.5. Twenty steps of free fall drop it 0.003924 * 210 = 0.824,
// to about -0.32, so a box that woke promptly is below zero. The moved floor has its top at -2,
// too low to catch it by then.
TEST_F(MotionTest, MovingOrRemovingTheGroundWakesWhatSleepsOnIt) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "removed" : "moved");
    Object& floor = MakeFloor();
    RigidBody& box = MakeBody("Box", {0, 0.5f, 0});
    Steps(200);
    ASSERT_TRUE(box.IsSleeping());
    if (remove) floor.GetComponent<BoxCollider>()->set_enabled(false);
    else floor.transform().set_position({0, -2.5f, 0});
    Steps(20);
    EXPECT_LT(box.position().y, 0.0f);
    engine_->Destroy(&box.object());
    engine_->Destroy(&floor);
  }
}

TEST_F(MotionTest, DragAndConstraints) {
  RigidBody& dragged = MakeBody("Dragged", {0, 0, 0});
  dragged.set_useGravity(false);
  dragged.set_drag(2.0f);
  dragged.set_angularDrag(0.5f);
  dragged.set_velocity({10, 0, 0});
  dragged.set_angularVelocity({0, 4, 0});
  Steps(1);
  // Drag takes a linear share per step: 10 * (1 - 0.04) = 9.6. An exponential decay would give
  // about 9.608, well outside the tolerance. The spin goes the same way, from 4 to 3.96.
  EXPECT_NEAR(dragged.velocity().x, 10.0f * (1.0f - 2.0f * kStep), 1e-5f);
  EXPECT_NEAR(dragged.angularVelocity().y, 4.0f * (1.0f - 0.5f * kStep), 1e-5f);

  RigidBody& upright = MakeBody("Upright", {5, 0, 0});
  upright.set_useGravity(false);
  upright.set_freezeRotation(true);
  RigidBody& flat = MakeBody("Flat", {10, 3, 0});
  // Leaves two freedoms, sliding along x and turning about z. The loads below push on frozen and
  // free axes together, so a frozen axis must stay exactly still while a free one responds.
  flat.set_constraints({Constraints::kFreezePositionY | Constraints::kFreezePositionZ | Constraints::kFreezeRotationX |
                        Constraints::kFreezeRotationY});
  for (int i = 0; i < 20; ++i) {
    upright.AddTorque({0, 0, -1000000});
    flat.AddForce({5, 0, 5});
    flat.AddTorque({100, 100, 1});
    Steps(1);
  }
  EXPECT_EQ(upright.rotation(), kIdentityRotation);
  EXPECT_EQ(upright.angularVelocity(), Vec3(0.0f));
  EXPECT_GT(flat.position().x, 10.0f);
  EXPECT_EQ(flat.position().y, 3.0f);  // no fall
  EXPECT_EQ(flat.position().z, 0.0f);
  EXPECT_EQ(flat.angularVelocity().x, 0.0f);
  EXPECT_EQ(flat.angularVelocity().y, 0.0f);
  EXPECT_GT(flat.angularVelocity().z, 0.0f);
}

TEST_F(MotionTest, ATeleportMovesTheBodyAndKeepsItsVelocity) {
  RigidBody& body = MakeBody("Body", {0, 0, 0});
  body.set_useGravity(false);
  body.set_velocity({1, 0, 0});
  Steps(10);
  body.transform().set_position({0, 5, 0});
  body.transform().set_rotation(glm::angleAxis(0.5f, Vec3(0, 1, 0)));
  // The ten steps before had carried x to 0.2, and the teleport sets it back to 0. One step at
  // speed 1 then gives 0.02, so the new pose is the start of the step and the velocity survives
  // it.
  Steps(1);
  EXPECT_NEAR(body.position().x, kStep, 1e-6f);
  EXPECT_EQ(body.position().y, 5.0f);
  EXPECT_NEAR(AngleOf(body.rotation()), 0.5f, 1e-6f);
  EXPECT_EQ(body.velocity(), Vec3(1, 0, 0));
}

TEST_F(MotionTest, ChildCollidersAreOneRigidBodyWeighedByVolume) {
  // The root has no collider of its own, so the body's shape and centre of mass come entirely from
  // its children.
  Object& root = engine_->CreateObject("Root");
  RigidBody* body = root.AddComponent<RigidBody>();
  body->set_useGravity(false);
  body->set_angularDrag(0.0f);
  MakeBox("Small", {-1, 0, 0}, Vec3(1), &root.transform());
  Object& big = MakeBox("Big", {2, 0, 0}, Vec3(2, 1, 1), &root.transform());
  Steps(1);
  EXPECT_EQ(big.GetComponent<BoxCollider>()->attachedRigidBody(), body);
  // Volumes 1 and 2 put the centre of mass at (-1 * 1 + 2 * 2) / 3 = 1.
  EXPECT_NEAR(body->worldCenterOfMass().x, 1.0f, 1e-5f);
  // Spinning a quarter turn about z through the centre of mass carries the children along.
  body->set_angularVelocity({0, 0, 3.14159265f / 2.0f});
  // Fifty steps are one second, a quarter turn at this speed. About the centre (1, 0), the big box
  // goes from offset (1, 0) to (0, 1), and the root from (-1, 0) to (0, -1).
  Steps(50);
  EXPECT_NEAR(big.transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(big.transform().position().y, 1.0f, 1e-3f);
  EXPECT_NEAR(root.transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(root.transform().position().y, -1.0f, 1e-3f);
  // A collider added to a child later becomes a part of the body; one removed leaves it.
  Object& late = MakeBox("Late", {0, 3, 0}, Vec3(1), &big.transform());
  Steps(1);
  EXPECT_EQ(late.GetComponent<BoxCollider>()->attachedRigidBody(), body);
  // Removes only the body component. The objects and their colliders stay, and must stop naming a
  // body that is gone.
  engine_->Destroy(body);
  Steps(1);
  EXPECT_EQ(late.GetComponent<BoxCollider>()->attachedRigidBody(), nullptr);
}

TEST_F(MotionTest, ReparentingMovesAColliderIntoAndOutOfABody) {
  RigidBody& body = MakeBody("Body", {0, 0, 0});
  body.set_useGravity(false);
  Object& loose = MakeBox("Loose", {3, 0, 0});
  Steps(1);
  const BoxCollider& box = *loose.GetComponent<BoxCollider>();
  EXPECT_EQ(box.attachedRigidBody(), nullptr);
  loose.transform().SetParent(&body.transform());
  Steps(1);
  EXPECT_EQ(box.attachedRigidBody(), &body);
  // The mean of 0 and 3: the box keeps its place in the world when it gains a parent.
  EXPECT_NEAR(body.worldCenterOfMass().x, 1.5f, 1e-5f);  // two equal boxes
  body.set_velocity({1, 0, 0});
  Steps(10);
  EXPECT_NEAR(loose.transform().position().x, 3.0f + 10 * kStep, 1e-5f);
  loose.transform().SetParent(nullptr);
  Steps(1);
  EXPECT_EQ(box.attachedRigidBody(), nullptr);
  const float left = loose.transform().position().x;
  Steps(10);
  EXPECT_EQ(loose.transform().position().x, left);  // static again
  // A disabled body leaves the world with its colliders, and keeps its velocity for later.
  body.set_enabled(false);
  Steps(10);
  // Ten steps, one while detaching and ten more make 21. The ten steps spent disabled add nothing,
  // and enabling it again brings the count to 31.
  EXPECT_NEAR(body.position().x, 21 * kStep, 1e-5f);
  body.set_enabled(true);
  Steps(10);
  EXPECT_NEAR(body.position().x, 31 * kStep, 1e-5f);
}

TEST_F(MotionTest, FastSmallBodiesDoNotPassThroughThinWalls) {
  struct Case {
    const char* name;
    float speed;
    bool meshWall;
    bool parts;  // a body of two child boxes, as thrown objects are
  };
  // At 40 a step covers 0.8, four times the wall's thickness: the centre would go from -5.2 to
  // -4.4, clear on both sides without ever overlapping. At 120 it would go from -5.2 to -2.8.
  // Checking overlaps only at the end of steps would miss the wall.
  for (const Case c : {Case{"box wall, 40/s", 40, false, false}, Case{"box wall, 120/s", 120, false, false},
                       Case{"mesh wall, 40/s", 40, true, false}, Case{"box wall, a body of parts", 40, false, true}}) {
    SCOPED_TRACE(c.name);
    Object& wall = engine_->CreateObject("ThinWall");
    wall.transform().set_position({-4.9f, 1, 0});  // near face at x = -5
    if (c.meshWall) {
      MeshShape slab;
      slab.size = {0.2f, 3, 3};
      wall.AddComponent<MeshCollider>()->set_mesh(slab);
    } else {
      wall.AddComponent<BoxCollider>()->set_size({0.2f, 3, 3});
    }
    ContactProbe& hits = Probe(wall);
    RigidBody* body = nullptr;
    if (c.parts) {
      Object& root = engine_->CreateObject("Dart");
      root.transform().set_position({-10, 1, 0});
      body = root.AddComponent<RigidBody>();
      MakeBox("Tip", {0.05f, 0, 0}, Vec3(0.1f), &root.transform());
      MakeBox("Tail", {-0.05f, 0, 0}, Vec3(0.1f), &root.transform());
    } else {
      body = &MakeBody("Dart", {-10, 1, 0}, Vec3(0.1f));
    }
    RigidBody& dart = *body;
    dart.set_useGravity(false);
    dart.set_velocity({c.speed, 0, 0});
    float furthest = -10.0f;
    for (int i = 0; i < 50; ++i) {
      Steps(1);
      // Keeps the furthest point over all steps, so a body that went through and came back is
      // still caught.
      furthest = std::max(furthest, dart.position().x);
    }
    // The limit is where the front face meets x = -5. A single box reaches 0.05 ahead of its
    // centre, the body of parts 0.05 + 0.05 = 0.1 ahead of its root, and 0.01 is allowed on top.
    EXPECT_LE(furthest, (c.parts ? -5.1f : -5.05f) + 0.01f);
    EXPECT_LT(dart.velocity().x, 1.0f);
    // Rules out both a miss and a contact that is reported as beginning again while the body rests
    // or bounces at the wall.
    EXPECT_EQ(hits.contacts(), 1);
    engine_->Destroy(&dart.object());
    engine_->Destroy(&wall);
  }
}

}  // namespace
}  // namespace flipstick::testing
