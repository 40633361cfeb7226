/*
 * Checks how a course is laid along x: road segments at a fixed step, props at random gaps, and a
 * goal whose place depends on the mode. Offline, the first frame lays a short course and later
 * frames extend it as the player nears its end. Online, the road has a fixed length, and the props
 * wait until the room is joined, when the master alone creates them and sends their poses. A fake
 * room records those creations and messages, so it must be installed before the join callback is
 * called.
 */
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/preference_keys.h"
#include "throw/template_data.h"
#include "worlds/road_builder.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

// Three road segments, two props of different widths and a goal stored at y 0.5, z -1.
class RoadBuilderTest : public WorldsFixture {
 protected:
  // The stored x values of 9 and 7 must not show up in the results, since the builder computes x
  // itself. The stored y and z, and the props' rotations, must survive.
  void SetUp() override {
    for (const char* seg : {"SegA", "SegB", "SegC"}) WriteTemplate(seg, std::string("{\"name\": \"") + seg + "\"}");
    WriteTemplate("Wide", R"({"name": "Wide", "components": [{"type": "PiecePlacement", "startPosition": [9, 0.4, 0.3],
                              "startRotation": [0, 30, 0], "width": 2}]})");
    WriteTemplate("Thin", R"({"name": "Thin", "components": [{"type": "PiecePlacement", "startPosition": [9, 1, -0.2],
                              "startRotation": [0, 0, 0], "width": 0.5}]})");
    WriteTemplate("Finish", R"({"name": "Finish", "position": [7, 0.5, -1], "tag": "Goal"})");
  }
  // Starts a fresh engine on each call, so earlier references into the world become invalid. The
  // road length is set after loading but before any frame runs, in time for the goal to use it.
  RoadBuilder& Map(const std::string& scene, bool online = false) {
    WriteScene(scene, R"({"objects": [{"name": "Map", "components": [{"type": "RoadBuilder",
        "roadTemplates": ["SegA", "SegB", "SegC"], "propTemplates": ["Wide", "Thin"], "goalObject": "Finish",
        "roadStart": [1, -0.2, 0], "propStart": [4, 0, 0]}]}]})");
    match_ = &LoadWithMatch(scene, online);
    match_->road = 30;
    return *engine_->Find("Map")->GetComponent<RoadBuilder>();
  }
  std::vector<Object*> Segments() const { return RootsStartingWith("Seg"); }
  // Both names are matched in one pass to keep creation order across the two templates. Joining
  // two separate lookups would group the props by name and spoil the gap checks.
  std::vector<Object*> Props() const {
    std::vector<Object*> out;
    for (Object* o : engine_->activeScene().roots())
      if (!o->destroyed() && (o->name() == "Wide" || o->name() == "Thin")) out.push_back(o);
    return out;
  }
  // Set by Map and valid only until the engine is reset.
  QuietMatch* match_ = nullptr;
};

TEST_F(RoadBuilderTest, InitialCourseLaysTenSegmentsInCycleAndTenPropsAtTheirGaps) {
  Random::Seed(11);
  Map("Gameplay1");
  match_->current = &AddPlayer(Vec3(0.0f));
  Frames(1);

  const auto segments = Segments();
  ASSERT_EQ(segments.size(), 10u);
  const char* cycle[] = {"SegA", "SegB", "SegC"};
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i]->name(), cycle[i % 3]);
    // Segments are 2.5 apart, so the tenth stands at 1 + 9 * 2.5 = 23.5, the road end checked
    // below.
    EXPECT_TRUE(ApproxEqual(segments[i]->transform().position(), Vec3(1.0f + 2.5f * static_cast<float>(i), -0.2f, 0.0f)));
  }

  const auto props = Props();
  ASSERT_EQ(props.size(), 10u);
  // The first prop stands at the first position, not shifted by half its width; each later one
  // stands at the end of a gap of 0.5 to 3.4 plus half its own width.
  float end = 4.0f;
  for (size_t i = 0; i < props.size(); ++i) {
    const PiecePlacement& data = *props[i]->GetComponent<PiecePlacement>();
    const Vec3 p = props[i]->transform().position();
    EXPECT_FLOAT_EQ(p.y, data.startPosition.y);
    EXPECT_FLOAT_EQ(p.z, data.startPosition.z);
    EXPECT_TRUE(ApproxEqual(props[i]->transform().eulerAngles(), data.startRotation));
    if (i == 0) {
      EXPECT_FLOAT_EQ(p.x, 4.0f);
      // The first prop counts its full width from its centre, later ones half. With Wide first at
      // 4 the end is 6; a Thin after a gap of 1 then stands at 6 + 1 + 0.25 = 7.25 and ends at
      // 7.5.
      end = 4.0f + data.width;
    } else {
      const float gap = p.x - data.width * 0.5f - end;
      EXPECT_GE(gap, 0.5f - 1e-4f) << "prop " << i;
      EXPECT_LE(gap, 3.4f + 1e-4f) << "prop " << i;
      end = p.x + data.width * 0.5f;
    }
  }
  RoadBuilder& map = *engine_->Find("Map")->GetComponent<RoadBuilder>();
  EXPECT_NEAR(map.propEnd.x, end, 1e-4f);
  EXPECT_FLOAT_EQ(map.roadEnd.x, 23.5f);
}

TEST_F(RoadBuilderTest, GoalStandsWhereTheModeAsks) {
  struct Case {
    const char* scene;
    const char* offlineMode;
    bool online;
    bool master;
    bool goal;
    float x;
  };
  const Case cases[] = {
      {"Gameplay1", "LevelMode", false, false, true, 32.0f},   // road length + 2
      {"Gameplay1", "EndlessMode", false, false, false, 0},    // endless: none
      {"Gameplay2", "LevelMode", false, false, false, 0},      // not the racing scene
      {"Gameplay1Multiplayer", "", true, true, true, 28.0f},  // online: road length - 2
      {"Gameplay1Multiplayer", "", true, false, false, 0},     // only the master lays it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.offlineMode + (c.master ? " master" : ""));
    // Has to come first in each case, because it creates the engine that the preferences, the
    // player and the room below depend on.
    RoadBuilder& map = Map(c.scene, c.online ? true : false);
    // Written before the first frame, so the mode is in place when the offline course is laid.
    engine_->prefs().SetString(keys::kOfflineMode, c.offlineMode);
    if (!c.online) match_->current = &AddPlayer(Vec3(0.0f));
    std::unique_ptr<FakeRoom> room;
    if (c.online) room = std::make_unique<FakeRoom>(*engine_, c.master);
    Frames(1);
    if (room) map.OnJoinedRoom();
    const auto goals = Roots("Finish");
    ASSERT_EQ(goals.size(), c.goal ? 1u : 0u);
    if (c.goal) {
      // The road length is 30, giving 30 + 2 = 32 offline and 30 - 2 = 28 online; y and z come
      // from the template.
      EXPECT_TRUE(ApproxEqual(goals[0]->transform().position(), Vec3(c.x, 0.5f, -1.0f)));
    }
    if (room && c.master) {
      // The goal is requested before any prop, under its bare template name.
      EXPECT_EQ(room->instantiated.front(), "Finish");
    }
    // The room uninstalls itself on destruction, so the next case starts without a link, and it
    // goes before the engine it refers to.
    room.reset();
    engine_.reset();
  }
}

TEST_F(RoadBuilderTest, ExtensionNeedsALookAheadOfTenOrMoreBeforeEachBatch) {
  RoadBuilder& map = Map("Gameplay1");
  QuietPlayer& player = AddPlayer(Vec3(0.0f));
  match_->current = &player;
  Frames(1);  // lays 10 segments, the last at 23.5; the latch re-arms (look-ahead 23.5)
  struct Step {
    float playerX;
    size_t segments;
  };
  // Look-ahead is the last segment's x minus the player's: 23.5 - 13.6 = 9.9 lays a batch, and ten
  // segments of 2.5 move the end to 48.5.
  const Step steps[] = {
      {13.5f, 10},  // exactly 10 ahead: re-arms only
      {13.6f, 20},  // below 10 with the latch armed: one batch, last now 48.5
      {40.0f, 20},  // 8.5 ahead but the latch is down
      {38.5f, 20},  // exactly 10: re-arms
      {39.0f, 30},  // next batch
  };
  for (const Step& s : steps) {
    player.transform().set_position(Vec3(s.playerX, 0, 0));
    // Exactly one frame per step matters. A second frame at 13.6 would see 34.9 ahead and arm the
    // latch again, and the step at 40 would then lay a batch.
    Frames(1);
    EXPECT_EQ(Segments().size(), s.segments) << "player at " << s.playerX;
  }
  // The template cycle runs on across batches: A B C A ...
  const auto segments = Segments();
  const char* cycle[] = {"SegA", "SegB", "SegC"};
  for (size_t i = 0; i < segments.size(); ++i) EXPECT_EQ(segments[i]->name(), cycle[i % 3]) << i;
  // The counter wraps with the three templates and is no running total.
  EXPECT_EQ(map.roadsLaid, 0);  // 30 segments: the next is A again
}

TEST_F(RoadBuilderTest, OnlineCourseIsFixedAndTheMasterSendsEachPropsFinalPose) {
  Random::Seed(5);
  RoadBuilder& map = Map("Gameplay1Multiplayer", true);
  FakeRoom room(*engine_, true);
  Frames(1);
  EXPECT_EQ(Segments().size(), 130u);
  // 130 segments have 129 steps between them, and 129 * 2.5 = 322.5.
  EXPECT_FLOAT_EQ(map.roadEnd.x, 1.0f + 322.5f);
  EXPECT_TRUE(Props().empty());

  map.OnJoinedRoom();
  const auto props = Props();
  ASSERT_EQ(props.size(), 85u);
  ASSERT_EQ(room.instantiated.size(), 86u);  // the goal, then the props
  // Starts at 1 to pass over the goal. Searching backwards from position 0 finds a match only at
  // the very start, so this tests the path's prefix.
  for (size_t i = 1; i < room.instantiated.size(); ++i) EXPECT_EQ(room.instantiated[i].rfind("Gameplay1/Object/", 0), 0u);
  // Two messages for each of the 85 props and none for the goal.
  ASSERT_EQ(room.sent.size(), 170u);
  for (size_t i = 0; i < props.size(); ++i) {
    // Messages come in pairs, position then rotation, in the order the props were created: prop 3
    // owns entries 6 and 7.
    const SentMessage& position = room.sent[2 * i];
    const SentMessage& rotation = room.sent[2 * i + 1];
    EXPECT_EQ(position.name, "SetPositionObject");
    EXPECT_EQ(rotation.name, "SetRotationObject");
    EXPECT_TRUE(position.buffered && rotation.buffered);
    EXPECT_EQ(position.sender, "Map");
    EXPECT_EQ(std::get<int>(position.args[0]), props[i]->GetComponent<NetworkView>()->viewID);
    const Vec3 p = props[i]->transform().position();
    // Argument 0 is the view id and 1 to 3 are x, y and z. The match is exact because the pose
    // sent must be the prop's final one.
    EXPECT_FLOAT_EQ(std::get<float>(position.args[1]), p.x);
    EXPECT_FLOAT_EQ(std::get<float>(position.args[3]), p.z);
  }

  // Frames online lay nothing more, wherever the player is.
  Frames(3);
  EXPECT_EQ(Segments().size(), 130u);
  EXPECT_EQ(Props().size(), 85u);
}

TEST_F(RoadBuilderTest, PeerThatIsNotMasterLaysNoPropsAndDrawsNothing) {
  RoadBuilder& map = Map("Gameplay1Multiplayer", true);
  FakeRoom room(*engine_, false);
  Frames(1);
  // Seeded after the first frame, so draws made while laying the road cannot affect the
  // comparison.
  Random::Seed(77);
  map.OnJoinedRoom();
  EXPECT_TRUE(room.instantiated.empty());
  EXPECT_TRUE(room.sent.empty());
  const float next = Random::Range(0.0f, 1.0f);
  // Seeding again replays the same sequence. Had joining used even one draw, the value taken above
  // would be the second of the sequence, not the first.
  Random::Seed(77);
  EXPECT_EQ(next, Random::Range(0.0f, 1.0f));  // the random source was left alone
}

TEST_F(RoadBuilderTest, PlacementMessagesMoveEveryViewWithTheId) {
  RoadBuilder& map = Map("Gameplay1Multiplayer", true);
  Object& a = engine_->CreateObject("A");
  Object& b = engine_->CreateObject("B");
  Object& c = engine_->CreateObject("C");
  a.AddComponent<NetworkView>()->viewID = 7;
  b.AddComponent<NetworkView>()->viewID = 7;
  c.AddComponent<NetworkView>()->viewID = 8;
  // The handlers are called directly, so neither a room nor a frame is needed. Two objects share
  // id 7 to show that the search goes on past its first match.
  map.SetPositionObject(7, 3, 4, 5);
  map.SetRotationObject(7, 0, 90, 0);
  for (Object* o : {&a, &b}) {
    EXPECT_TRUE(ApproxEqual(o->transform().position(), Vec3(3, 4, 5)));
    EXPECT_NEAR(o->transform().eulerAngles().y, 90.0f, 1e-3f);
  }
  EXPECT_TRUE(ApproxEqual(c.transform().position(), Vec3(0.0f)));
}

}  // namespace
}  // namespace flipstick::testing
