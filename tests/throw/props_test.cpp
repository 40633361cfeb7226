// Road props and hazards: the sliding obstacle, the turning prop, random-variant groups, the
// clean-up of props left behind, and the death rule.
#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/physics/contact.h"
#include "throw/death_hazard.h"
#include "throw/remove_when_passed.h"
#include "throw/random_variant.h"
#include "throw/sliding_prop.h"
#include "throw/spinning_prop.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

// Each test loads one of the empty scenes written in SetUp through LoadWithMatch, which supplies
// the match, then builds its props and players in code. It drives them either by stepping Frames
// or by calling a component's contact handler directly, and reads the result off transforms, refs
// and player state. Tests that loop over cases drop the engine at the end of each round, so every
// case starts from a fresh load and no object carries over.
class PropsTest : public WorldsFixture {
 protected:
  void SetUp() override {
    WriteScene("Gameplay1", R"({"objects": []})");
    WriteScene("Gameplay1Multiplayer", R"({"objects": []})");
    WriteScene("Gameplay3", R"({"objects": []})");
    WriteScene("Gameplay4Multiplayer", R"({"objects": []})");
  }
};

TEST_F(PropsTest, SlidingSpeedStepsUpEveryTwentySeconds) {
  struct Case {
    float time;
    int level;
    float speed;
  };
  // The pairs sit on both sides of a boundary: exactly 20 s is still level 1, 20.01 s is level 2.
  // Each level adds 0.25 to the starting 0.5, so level 4 gives 0.5 + 3 * 0.25 = 1.25. Level 6 is
  // the last: 500 s still gives 1.75.
  const Case cases[] = {{0, 1, 0.5f},      {20, 1, 0.5f},  {20.01f, 2, 0.75f}, {40, 2, 0.75f}, {40.5f, 3, 1.0f},
                        {60.5f, 4, 1.25f}, {80, 4, 1.25f}, {100, 5, 1.5f},     {100.01f, 6, 1.75f}, {500, 6, 1.75f}};
  for (const Case& c : cases) {
    const auto pace = SlidingProp::PaceAt(c.time);
    EXPECT_EQ(pace.level, c.level) << c.time;
    EXPECT_FLOAT_EQ(pace.speed, c.speed) << c.time;
  }
}

TEST_F(PropsTest, SlidingObstacleRunsToEachLimitAndBack) {
  LoadWithMatch("Gameplay1");
  Object& o = engine_->CreateObject("Slider");
  o.transform().set_position(Vec3(0, 1, 2));
  auto* move = o.AddComponent<SlidingProp>();
  // Right at 0.5 per second: 2.5 is reached after about 5 s, not before.
  Frames(49, 0.1f);
  // 49 frames of 0.1 s at 0.5 per second come to 2.45, just short of the limit. The three frames
  // that follow carry it past 2.5 and turn it round.
  EXPECT_LT(o.transform().position().x, 2.5f);
  EXPECT_EQ(move->typeMovemet, SlidingProp::TypeMovemet::Right);
  Frames(3, 0.1f);
  EXPECT_EQ(move->typeMovemet, SlidingProp::TypeMovemet::Left);
  float lowest = o.transform().position().x;
  // The way back is about 5 units at 0.05 a frame, some 100 frames. The cap of 120 leaves room for
  // that and still ends the loop if the prop never turns; the direction check below then fails.
  for (int i = 0; i < 120 && move->typeMovemet == SlidingProp::TypeMovemet::Left; ++i) {
    Frames(1, 0.1f);
    lowest = std::min(lowest, o.transform().position().x);
  }
  EXPECT_EQ(move->typeMovemet, SlidingProp::TypeMovemet::Right);
  EXPECT_LE(lowest, -2.5f);
  // The turn comes only once a step has reached or crossed the limit, so the lowest x may
  // overshoot by one frame's travel, 0.1 s * 0.5 = 0.05, plus rounding.
  EXPECT_GT(lowest, -2.5f - 0.1f * 0.5f - 1e-4f);  // at most one step past the limit
  EXPECT_FLOAT_EQ(o.transform().position().y, 1.0f);
  EXPECT_FLOAT_EQ(o.transform().position().z, 2.0f);
  EXPECT_FLOAT_EQ(move->firstPosition.x, 0.0f);
}

TEST_F(PropsTest, SlidingObstacleOnlineMovesOnlyOnTheMasterDuringPlay) {
  struct Case {
    bool master;
    MatchState state;
    bool moves;
  };
  // Being the master and being in play are both needed: the second and third cases each take away
  // one of them.
  for (const Case c : {Case{true, MatchState::Playing, true}, Case{true, MatchState::Starting, false},
                       Case{false, MatchState::Playing, false}}) {
    QuietMatch& match = LoadWithMatch("Gameplay1Multiplayer", true);
    match.matchState = c.state;
    FakeRoom room(*engine_, c.master);
    Object& o = engine_->CreateObject("Slider");
    o.AddComponent<SlidingProp>();
    Frames(10, 0.1f);
    // The slider starts at x 0 and heads right first, so any movement within this one second shows
    // as a positive x.
    EXPECT_EQ(o.transform().position().x > 0.0f, c.moves);
    engine_.reset();
  }
}

TEST_F(PropsTest, TurningPropTurnsOnlyAboutTheVertical) {
  LoadWithMatch("Gameplay1");
  Object& o = engine_->CreateObject("Fan");
  o.transform().set_eulerAngles(Vec3(20, 10, 30));
  o.AddComponent<SpinningProp>()->speed = 45;
  Frames(10, 0.1f);
  const Vec3 e = o.transform().eulerAngles();
  EXPECT_NEAR(e.x, 20.0f, 1e-3f);
  // One second at 45 degrees a second on top of the starting 10. The tilts of 20 and 30 must come
  // through unchanged.
  EXPECT_NEAR(e.y, 55.0f, 1e-3f);
  EXPECT_NEAR(e.z, 30.0f, 1e-3f);
}

TEST_F(PropsTest, RandomGroupKeepsExactlyOneVariant) {
  for (size_t count : {0u, 1u, 3u}) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      // Fixed seeds make each pick repeatable, and six of them let the pick vary between runs.
      Random::Seed(seed);
      LoadWithMatch("Gameplay1");
      Object& group = engine_->CreateObject("Group");
      std::vector<Ref<Object>> variants;
      for (size_t i = 0; i < count; ++i) {
        Object& v = engine_->CreateObject("Variant" + std::to_string(i), &group.transform());
        // Variants start switched off, so finding the kept one active proves the group switched it
        // on.
        v.SetActive(false);
        variants.push_back(&v);
      }
      auto* random = group.AddComponent<RandomVariant>();
      // The list is filled after the component is added, so the pick has to wait for the first
      // frame; made any earlier, it would see an empty list.
      for (const Ref<Object>& v : variants) random->variants.push_back(v);
      Frames(1);
      size_t kept = 0;
      for (const Ref<Object>& v : variants)
        if (v) {
          ++kept;
          EXPECT_TRUE(v->activeSelf());
        }
      // An empty group is allowed and must simply keep nothing.
      EXPECT_EQ(kept, count == 0 ? 0u : 1u) << count << " variants, seed " << seed;
      engine_.reset();
    }
  }
}

TEST_F(PropsTest, PropsLeftMoreThanTwentyUnitsBehindAreRemovedOffline) {
  struct Case {
    float behind;
    bool online;
    bool removed;
  };
  // Exactly 20 behind stays and 20.01 goes. Online, even 50 behind stays.
  for (const Case c : {Case{20.0f, false, false}, Case{20.01f, false, true}, Case{50.0f, true, false}}) {
    QuietMatch& match = LoadWithMatch(c.online ? "Gameplay1Multiplayer" : "Gameplay1",
                                      c.online ? true : false);
    match.current = &AddPlayer(Vec3(100.0f, 0, 0));
    Object& prop = engine_->CreateObject("Prop");
    // Behind means a smaller x than the current player's: with the player at 100, the 20.01 case
    // puts the prop at 79.99.
    prop.transform().set_position(Vec3(100.0f - c.behind, 3, 0));
    prop.AddComponent<RemoveWhenPassed>();
    // The ref is taken before the frames run and tests false once its object is destroyed, so it
    // can be checked where a plain reference could not.
    const Ref<Object> ref = &prop;
    Frames(2);
    EXPECT_EQ(!ref, c.removed) << c.behind;
    engine_.reset();
  }
  // Without a player object there is nothing to be behind.
  LoadWithMatch("Gameplay1");
  Object& prop = engine_->CreateObject("Prop");
  prop.transform().set_position(Vec3(-1000, 0, 0));
  prop.AddComponent<RemoveWhenPassed>();
  const Ref<Object> ref = &prop;
  Frames(2);
  EXPECT_TRUE(ref);
}

TEST_F(PropsTest, DeathCostsALifeAndEndsThePlayByMode) {
  struct Case {
    const char* scene;
    bool online;
    bool isMain;
    int deaths;                         // deaths after one touch
    bool endsHere;                      // state End on this device
    std::vector<std::string> messages;  // sent to the room, in order
  };
  const Case cases[] = {
      {"Gameplay1", false, true, 1, true, {}},
      {"Gameplay3", false, true, 1, true, {}},  // survival: the thrown object respawns from End
      {"Gameplay4Multiplayer", true, true, 1, true, {"SyncDeath"}},
      {"Gameplay1Multiplayer", true, true, 1, false, {"SetDeathPlayer", "SyncDeath"}},
      {"Gameplay1Multiplayer", true, false, 0, false, {}},  // a remote copy: its owner decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.isMain ? "" : " remote"));
    LoadWithMatch(c.scene, c.online ? true : false);
    std::unique_ptr<FakeRoom> room;
    // The device is not the room's master here, so the messages expected below do not depend on
    // that role.
    if (c.online) room = std::make_unique<FakeRoom>(*engine_, false);
    QuietPlayer& player = AddPlayer(Vec3(0.0f), c.isMain);
    player.state = PlayerState::Playing;
    if (c.online) player.object().AddComponent<NetworkView>()->viewID = 42;
    Object& hazard = engine_->CreateObject("Spikes");
    auto* death = hazard.AddComponent<DeathHazard>();
    Contact touch;
    touch.otherObject = &player.object();
    // The handler is called directly with a hand-filled contact, so no colliders or physics steps
    // are involved and exactly one touch is counted.
    death->OnContactBegin(touch);
    EXPECT_EQ(player.deaths, c.deaths);
    EXPECT_EQ(player.state == PlayerState::Ended, c.endsHere);
    std::vector<std::string> sent;
    if (room)
      for (const SentMessage& m : room->sent) {
        sent.push_back(m.name);
        // Every message leads with the view id of the player that died. SyncDeath adds the new
        // death total, already including this touch.
        EXPECT_EQ(std::get<int>(m.args[0]), 42);
        if (m.name == "SyncDeath") {
          EXPECT_EQ(std::get<int>(m.args[1]), c.deaths);
        }
      }
    EXPECT_EQ(sent, c.messages);
    room.reset();
    engine_.reset();
  }
}

TEST_F(PropsTest, EveryTouchOfAHazardCountsAnotherLostLife) {
  LoadWithMatch("Gameplay3");
  QuietPlayer& player = AddPlayer(Vec3(0.0f));
  Object& hazard = engine_->CreateObject("Lava");
  auto* death = hazard.AddComponent<DeathHazard>();
  for (int i = 1; i <= 3; ++i) {
    // Without this the Ended check below would pass on the state left by the previous round.
    player.state = PlayerState::Playing;  // the survival respawn
    Contact touch;
    touch.otherObject = &player.object();
    death->OnContactBegin(touch);
    EXPECT_EQ(player.deaths, i);
    EXPECT_EQ(player.state, PlayerState::Ended);
  }
  // An object with no player on it may touch the hazard without changing the count.
  Object& stranger = engine_->CreateObject("Crate");
  Contact other;
  other.otherObject = &stranger;
  death->OnContactBegin(other);
  EXPECT_EQ(player.deaths, 3);
}

}  // namespace
}  // namespace flipstick::testing
