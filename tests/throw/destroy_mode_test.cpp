// The destroy mode: the spawner's schedule and lanes, the targets' launch, hits, the end zone
// and the explosion.
#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "throw/explosion_puff.h"
#include "throw/destroy_target.h"
#include "throw/target_spawner.h"
#include "throw/destroy_end_zone.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

// Gives each test small offline and online scenes together with the templates they launch. Load()
// must run before spawner_ is used, and spawner_ points into the loaded engine, so it is stale
// after engine_.reset() until the next Load().
class DestroyModeTest : public WorldsFixture {
 protected:
  void SetUp() override {
    // Targets float (no gravity) so physics steps leave only the launch in their velocity.
    for (const char* t : {"Ball", "Box"})
      WriteTemplate(t, std::string(R"({"name": ")") + t + R"(", "tag": "ObjectGameplay4", "position": [0, 0, )" +
                           (std::string(t) == "Ball" ? "-1.5" : "2") + R"(], "components": [
          {"type": "RigidBody", "mass": 10, "useGravity": false, "angularDrag": 0},
          {"type": "BoxCollider"}, {"type": "DestroyTarget"}]})");
    // The child sits 0.2 to one side, which gives the explosion test a direction to call outward.
    WriteTemplate("Boom", R"({"name": "Boom", "components": [{"type": "ExplosionPuff", "lifetime": 1}],
                              "children": [{"name": "Bit", "position": [0.2, 0, 0]}]})");
    // The lanes' z of 9 matches neither template's z (-1.5 and 2), so a target placed at its
    // lane's depth would be noticed.
    WriteScene("Gameplay4", R"({"objects": [{"name": "Spawner", "components": [{"type": "TargetSpawner",
        "targetTemplates": ["Ball", "Box"], "backLaneStart": [5, -4, 9], "aheadLaneStart": [-3, -4, 9], "flatLaneStart": [1, 8, 9]}]},
        {"name": "EndZone", "components": [{"type": "DestroyEndZone"}]}]})");
    // A single template makes the name of the launched object predictable. There is no end zone
    // here, so the online end zone test writes its own scene.
    WriteScene("Gameplay4Multiplayer", R"({"objects": [{"name": "Spawner", "components": [{"type": "TargetSpawner",
        "targetTemplates": ["Ball"], "backLaneStart": [5, -4, 0], "aheadLaneStart": [-3, -4, 0], "flatLaneStart": [1, 8, 0]}]}]})");
  }
  QuietMatch& Load(const std::string& scene = "Gameplay4", bool online = false) {
    QuietMatch& match = LoadWithMatch(scene, online);
    match.explosion = "Boom";
    spawner_ = engine_->Find("Spawner")->GetComponent<TargetSpawner>();
    return match;
  }
  std::vector<Object*> Targets() const {
    std::vector<Object*> out;
    // Objects already marked destroyed are skipped, as they may still be listed among the roots.
    for (Object* o : engine_->activeScene().roots())
      if (!o->destroyed() && o->CompareTag("ObjectGameplay4")) out.push_back(o);
    return out;
  }
  // Builds a contact by hand so that a test can call a handler directly, without steering bodies
  // into each other.
  Contact TouchedBy(Object& other) const {
    Contact c;
    c.otherObject = &other;
    c.otherBody = other.GetComponent<RigidBody>();
    return c;
  }
  TargetSpawner* spawner_ = nullptr;
};

TEST_F(DestroyModeTest, LaunchIntervalShortensEveryThirtySeconds) {
  struct Case {
    float at;
    float interval;
  };
  // The interval loses 0.25 at each full 30 seconds: at 90 it is 2 - 3 * 0.25 = 1.25. The pairs
  // around 30 and 60 show that the shorter interval applies from the boundary itself, and 1000
  // shows that it stops falling at 0.75.
  const Case cases[] = {{0, 2}, {29.9f, 2}, {30, 1.75f}, {59.99f, 1.75f}, {60, 1.5f}, {90, 1.25f},
                        {120, 1}, {149.9f, 1}, {150, 0.75f}, {1000, 0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TargetSpawner::IntervalAt(c.at), c.interval) << c.at;
}

TEST_F(DestroyModeTest, FirstTargetLeavesOnceMoreThanTwoSecondsHavePassed) {
  Load();
  // 0.25 is exact in binary, so eight frames add up to 2.0 with no rounding. The spawner must wait
  // for more than the interval, so nothing has left yet and the ninth frame, at 2.25, launches.
  Frames(8, 0.25f);  // time reaches 2.0 exactly
  EXPECT_TRUE(Targets().empty());
  EXPECT_FLOAT_EQ(spawner_->interval, 2.0f);
  Frames(1, 0.25f);
  ASSERT_EQ(Targets().size(), 1u);
  EXPECT_EQ(spawner_->lastTarget.get(), Targets()[0]);
  // The clock restarts from zero; the 0.25 by which it overshot the interval is not carried over.
  EXPECT_FLOAT_EQ(spawner_->sinceLaunch, 0.0f);
  EXPECT_EQ(spawner_->Instance(), spawner_);
}

TEST_F(DestroyModeTest, EachTargetLeavesFromItsLaneWithItsTemplatesDepth) {
  Random::Seed(3);
  Load();
  // Indexed by the target's lane value, so the order must stay that of the lane enum: back, ahead,
  // flat.
  const Vec3 lanes[] = {{5, -4, 0}, {-3, -4, 0}, {1, 8, 0}};
  bool laneSeen[3] = {false, false, false};
  bool templateSeen[2] = {false, false};
  for (int launch = 0; launch < 40; ++launch) {
    // Ten seconds is beyond the longest interval, so one frame is enough for each launch.
    spawner_->sinceLaunch = 10.0f;  // due at once
    Frames(1);
    Object* target = spawner_->lastTarget.get();
    ASSERT_NE(target, nullptr);
    const int lane = static_cast<int>(target->GetComponent<DestroyTarget>()->lane);
    const Vec3 p = target->transform().position();
    EXPECT_FLOAT_EQ(p.x, lanes[lane].x);
    EXPECT_FLOAT_EQ(p.y, lanes[lane].y);
    EXPECT_FLOAT_EQ(p.z, target->name() == "Ball" ? -1.5f : 2.0f);  // the template's z, not the lane's
    laneSeen[lane] = true;
    templateSeen[target->name() == "Ball" ? 0 : 1] = true;
    engine_->Destroy(target);
  }
  // The fixed seed makes the draws repeatable, so whether 40 launches cover all three lanes and
  // both templates does not vary between runs.
  EXPECT_TRUE(laneSeen[0] && laneSeen[1] && laneSeen[2]);
  EXPECT_TRUE(templateSeen[0] && templateSeen[1]);
}

TEST_F(DestroyModeTest, StoppedOrNotMasterTheSpawnerHoldsItsClocks) {
  Load();
  spawner_->stopped = true;
  // 300 frames of 0.05 make 15 seconds, enough for several launches if the spawner were running.
  // sinceStart must stay at zero too, so that a stopped spawner does not move on to shorter
  // intervals.
  Frames(300, 0.05f);
  EXPECT_TRUE(Targets().empty());
  EXPECT_FLOAT_EQ(spawner_->sinceStart, 0.0f);
  engine_.reset();

  struct Case {
    bool master;
    MatchState state;
    bool launches;
  };
  // A launch needs both the master role and a match in play, so each of the first two cases lacks
  // one of them.
  for (const Case c : {Case{false, MatchState::Playing, false}, Case{true, MatchState::Starting, false},
                       Case{true, MatchState::Playing, true}}) {
    QuietMatch& match = Load("Gameplay4Multiplayer", true);
    match.matchState = c.state;
    FakeRoom room(*engine_, c.master);
    // 50 frames of 0.05 make 2.5 seconds, past the first interval of 2 but short of a second one,
    // hence exactly one launch.
    Frames(50, 0.05f);
    EXPECT_EQ(room.instantiated.size(), c.launches ? 1u : 0u) << c.master;
    EXPECT_EQ(spawner_->sinceStart > 0.0f, c.launches);
    if (c.launches) {
      // The scene lists the template as "Ball", but the room is asked for it under the
      // "Gameplay4/Object/" path.
      EXPECT_EQ(room.instantiated[0], "Gameplay4/Object/Ball");
    }
    engine_.reset();
  }
}

TEST_F(DestroyModeTest, LaunchForceOfEachLaneStaysInItsRanges) {
  Random::Seed(9);
  struct Range {
    float lo, hi;
  };
  struct Case {
    DestroyTarget::Lane type;
    Range x, y;
  };
  // The flat lane's y range is {0, 0}, so the two bounds together demand exactly no vertical
  // force. The back lane's lower x bound of -2300 is itself excluded by the extra check in the
  // loop.
  const Case cases[] = {
      {DestroyTarget::Lane::Back, {-2300, -2100}, {7000, 10999}},
      {DestroyTarget::Lane::Ahead, {1500, 3199}, {4500, 6999}},
      {DestroyTarget::Lane::Flat, {-750, 749}, {0, 0}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 300; ++i) {
      const Vec3 f = DestroyTarget::DrawLaunchForce(c.type);
      EXPECT_GE(f.x, c.x.lo);
      EXPECT_LE(f.x, c.x.hi);
      EXPECT_GE(f.y, c.y.lo);
      EXPECT_LE(f.y, c.y.hi);
      EXPECT_EQ(f.z, 0.0f);
      EXPECT_NE(f.x, -2300.0f);  // R(-2100, -2300) counts down and excludes -2300
    }
  }
  for (int i = 0; i < 300; ++i) {
    const Vec3 t = DestroyTarget::DrawLaunchTorque();
    // Each axis is checked on its own: zero is allowed, 100000 is not.
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(t[k], 0.0f);
      EXPECT_LT(t[k], 100000.0f);
    }
  }
}

TEST_F(DestroyModeTest, LaunchedTargetFliesTheWayItsLaneSends) {
  Load();
  struct Case {
    DestroyTarget::Lane type;
    float signX;  // expected sign of the x velocity
    bool rises;
  };
  for (const Case& c : {Case{DestroyTarget::Lane::Back, -1, true}, Case{DestroyTarget::Lane::Ahead, 1, true},
                        Case{DestroyTarget::Lane::Flat, 0, false}}) {
    Object* target = engine_->Instantiate("Ball", Vec3(0.0f), kIdentityRotation);
    target->GetComponent<DestroyTarget>()->lane = c.type;
    Frames(2, 0.02f);  // its first frame launches it; the next physics step applies the force
    const Vec3 v = target->GetComponent<RigidBody>()->velocity();
    if (c.signX != 0) {
      // Multiplying by the expected sign lets one comparison serve both directions: a back lane
      // velocity of -4 becomes 4 and passes, while +4 becomes -4 and fails.
      EXPECT_GT(v.x * c.signX, 1.0f) << static_cast<int>(c.type);
    }
    if (c.rises) {
      // The lowest upward force of the rising lanes is 4500, which on a mass of 10 over one 0.02
      // second step gives 4500 / 10 * 0.02 = 9, well clear of the threshold.
      EXPECT_GT(v.y, 5.0f) << static_cast<int>(c.type);
    } else {
      // The template has gravity off and the flat lane draws no vertical force, so y stays exactly
      // zero.
      EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
    EXPECT_GT(glm::length(target->GetComponent<RigidBody>()->angularVelocity()), 0.0f);
    engine_->Destroy(target);
  }
}

TEST_F(DestroyModeTest, TargetCopyOnAPeerThatIsNotMasterGetsNoLaunch) {
  Load("Gameplay4Multiplayer", true);
  FakeRoom room(*engine_, false);
  Object* target = engine_->Instantiate("Ball", Vec3(0.0f), kIdentityRotation);
  target->GetComponent<DestroyTarget>()->lane = DestroyTarget::Lane::Back;
  // The master's case needs two such frames to get moving, so three without any velocity show that
  // the launch was withheld and not merely late.
  Frames(3, 0.02f);
  EXPECT_TRUE(IsZeroVelocity(target->GetComponent<RigidBody>()->velocity()));
}

TEST_F(DestroyModeTest, HitByThePlayerScoresBlowsUpAndAsksForANewObject) {
  struct Case {
    const char* what;
    bool isLocalPlayer;  // the match manager's current object
    bool tagged;
    bool destroyed;
    int score;
  };
  // Being tagged is enough to destroy the target, but the score also needs the player to be the
  // match's current object. An untagged object changes nothing even when it is current.
  const Case cases[] = {
      {"current object", true, true, true, 1},
      {"spent object", false, true, true, 0},
      {"anything else", true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietMatch& match = Load();
    QuietPlayer& player = AddPlayer(Vec3(-5, 0, 0));
    RigidBody* body = player.object().AddComponent<RigidBody>();
    // Rotation starts frozen so that the check below can tell a scoring hit, which frees it, from
    // the other cases, which must leave it alone.
    body->set_freezeRotation(true);
    player.rigidbody = body;
    if (!c.tagged) player.object().set_tag("");
    QuietPlayer& other = AddPlayer(Vec3(-9, 0, 0));
    match.current = c.isLocalPlayer ? &player : &other;
    Object* target = engine_->Instantiate("Box", Vec3(3, 4, 0), kIdentityRotation);
    // The first frame launches the target, but the force is applied at the next physics step, so
    // the target is still at (3, 4, 0) when the explosion's position is compared.
    Frames(1);
    target->GetComponent<DestroyTarget>()->OnContactBegin(TouchedBy(player.object()));
    EXPECT_EQ(target->destroyed(), c.destroyed);
    EXPECT_EQ(match.score, c.score);
    EXPECT_EQ(player.hitTarget, c.score > 0);
    EXPECT_EQ(body->freezeRotation(), c.score == 0);
    const auto booms = Roots("Boom");
    ASSERT_EQ(booms.size(), c.destroyed ? 1u : 0u);
    if (c.destroyed) {
      EXPECT_TRUE(ApproxEqual(booms[0]->transform().position(), Vec3(3, 4, 0)));
      const Vec3 e = booms[0]->transform().eulerAngles();
      // Subtracting the nearest whole number leaves the distance to it: 37.004 gives 0.004 and
      // passes, 37.4 gives 0.4 and fails. The tolerance allows for rounding in the conversion to
      // Euler angles.
      EXPECT_NEAR(e.x - std::round(e.x), 0.0f, 1e-2f);  // a whole number of degrees about x
    }
    engine_.reset();
  }
}

TEST_F(DestroyModeTest, OnlineHitAsksTheRoomToRemoveTheTarget) {
  QuietMatch& match = Load("Gameplay4Multiplayer", true);
  FakeRoom room(*engine_, true);
  QuietPlayer& player = AddPlayer(Vec3(0.0f));
  match.current = &player;
  Object* target = room.InstantiateRoomObject("Gameplay4/Object/Ball", Vec3(1, 2, 0), kIdentityRotation);
  const int id = target->GetComponent<NetworkView>()->viewID;
  target->GetComponent<DestroyTarget>()->OnContactBegin(TouchedBy(player.object()));
  // Online the hit scores at once but leaves the target in place and sends its view id to the
  // room. The removal belongs to DestroyMultiplayer, which the test calls itself further down in
  // place of the room's delivery.
  EXPECT_FALSE(target->destroyed());
  ASSERT_EQ(room.sent.size(), 1u);
  EXPECT_EQ(room.sent[0].name, "DestroyMultiplayer");
  EXPECT_EQ(std::get<int>(room.sent[0].args[0]), id);
  EXPECT_EQ(match.score, 1);

  // The id is compared with the target's own view, so a message meant for another target must
  // leave this one standing.
  target->GetComponent<DestroyTarget>()->DestroyMultiplayer(id + 1);  // another view's
  EXPECT_FALSE(target->destroyed());
  target->GetComponent<DestroyTarget>()->DestroyMultiplayer(id);
  EXPECT_TRUE(target->destroyed());
  EXPECT_EQ(Roots("Boom").size(), 1u);
}

TEST_F(DestroyModeTest, EndZoneOfflineRules) {
  struct Case {
    const char* what;
    bool byTrigger;
    bool hitTarget;
    bool isCurrent;
    bool isLocalPlayer;
    bool ends;
    bool removed;
  };
  // A local player that is current and has hit nothing ends, whether it enters or touches the
  // zone. One that has scored never ends: it is removed once it is no longer current, and then
  // only by the trigger. A remote copy is left alone even when it is current.
  const Case cases[] = {
      {"miss reaches the zone", true, false, true, true, true, false},
      {"miss touches the zone", false, false, true, true, true, false},
      {"replaced scorer enters", true, true, false, true, false, true},
      {"replaced scorer touches", false, true, false, true, false, false},
      {"scorer not yet replaced", true, true, true, true, false, false},
      {"remote copy", true, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietMatch& match = Load();
    QuietPlayer& player = AddPlayer(Vec3(0.0f), c.isLocalPlayer);
    player.state = PlayerState::Spent;
    player.hitTarget = c.hitTarget;
    QuietPlayer& replacement = AddPlayer(Vec3(0.0f));
    // The replacement is in play so that the last check of the loop can notice if the zone acts on
    // the wrong player.
    replacement.state = PlayerState::Playing;
    match.current = c.isCurrent ? &player : &replacement;
    auto* zone = engine_->Find("EndZone")->GetComponent<DestroyEndZone>();
    if (c.byTrigger) {
      TriggerContact entry;
      entry.otherObject = &player.object();
      zone->OnTriggerEnter(entry);
    } else {
      zone->OnContactBegin(TouchedBy(player.object()));
    }
    EXPECT_EQ(player.state == PlayerState::Ended, c.ends);
    EXPECT_EQ(player.object().destroyed(), c.removed);
    EXPECT_EQ(replacement.state, PlayerState::Playing);
    engine_.reset();
  }
}

TEST_F(DestroyModeTest, TargetReachingTheEndZoneEndsTheMatchOfflineOnly) {
  QuietMatch& match = Load();
  QuietPlayer& player = AddPlayer(Vec3(0.0f));
  player.state = PlayerState::Playing;
  match.current = &player;
  Object* target = engine_->Instantiate("Box", Vec3(2, -6, 0), kIdentityRotation);
  auto* zone = engine_->Find("EndZone")->GetComponent<DestroyEndZone>();
  // The contact is with the target, yet the one who ends is the match's current player, who
  // touched nothing.
  zone->OnContactBegin(TouchedBy(*target));
  EXPECT_EQ(player.state, PlayerState::Ended);
  EXPECT_TRUE(target->destroyed());
  ASSERT_EQ(Roots("Boom").size(), 1u);
  EXPECT_TRUE(ApproxEqual(Roots("Boom")[0]->transform().position(), Vec3(2, -6, 0)));
  engine_.reset();

  // Online a miss costs nothing: the object is marked for replacement, the target removed.
  WriteScene("Gameplay4Multiplayer", R"({"objects": [{"name": "EndZone", "components": [{"type": "DestroyEndZone"}]}]})");
  // The scene just written replaces the one from SetUp. It has no spawner, so the target made
  // below is the only one and the single message counted at the end must be about it.
  QuietMatch& online = LoadWithMatch("Gameplay4Multiplayer", true);
  FakeRoom room(*engine_, true);
  QuietPlayer& mine = AddPlayer(Vec3(0.0f));
  mine.state = PlayerState::Spent;
  online.current = &mine;
  Object* roomTarget = room.InstantiateRoomObject("Gameplay4/Object/Box", Vec3(0.0f), kIdentityRotation);
  auto* onlineZone = engine_->Find("EndZone")->GetComponent<DestroyEndZone>();
  onlineZone->OnContactBegin(TouchedBy(*roomTarget));
  // The player's own contact marks it as having hit, although it scored nothing, and leaves its
  // state at Spent. The single message in room.sent shows that this second contact sends none.
  onlineZone->OnContactBegin(TouchedBy(mine.object()));
  EXPECT_EQ(mine.state, PlayerState::Spent);
  EXPECT_TRUE(mine.hitTarget);
  ASSERT_EQ(room.sent.size(), 1u);
  EXPECT_EQ(room.sent[0].name, "DestroyMultiplayer");
}

TEST_F(DestroyModeTest, ExplosionBurstsShrinksAndIsGoneAfterItsLifetime) {
  Load();
  Object* boom = engine_->Instantiate("Boom", Vec3(0.0f), kIdentityRotation);
  Object* bit = boom->transform().Find("Bit") ? &boom->transform().Find("Bit")->object() : nullptr;
  // Stops the test here if the child is missing, before its transform is read below.
  ASSERT_NE(bit, nullptr);
  Frames(25, 0.02f);  // half way
  EXPECT_GT(bit->transform().localPosition().x, 0.2f);  // flew outward
  // The template's lifetime is 1 second. 25 + 24 frames of 0.02 reach 0.98, when the explosion
  // must still be there, and three more reach 1.04, when it must be gone. The margins keep
  // rounding in the summed frame times from deciding the result.
  Frames(24, 0.02f);
  EXPECT_FALSE(boom->destroyed());
  Frames(3, 0.02f);
  EXPECT_TRUE(Roots("Boom").empty());
}

}  // namespace
}  // namespace flipstick::testing
