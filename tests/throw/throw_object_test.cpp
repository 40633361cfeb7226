// The thrown object in small headless scenes with the real match manager: set-up pruning by
// mode and skin, readiness, the throw and its force, landing and disarming, flip counting, the
// finish, the destroy-mode replacement and the end of play with coins, records and panels.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "match/match_hud.h"
#include "match/match_manager.h"
#include "online/network_view.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/widgets.h"
#include "core/preference_keys.h"
#include "support/engine_fixture.h"
#include "throw/contact_part.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"
#include "throw/throw_rules.h"

namespace flipstick::testing {
namespace {

std::string ReadShipped(const std::string& relative) {
  std::ifstream in(ShippedContentDir() / relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A player with no body: only its own rules move its fields.
constexpr const char* kBare = R"({"name": "Bare", "tag": "Player", "components": [
  {"type": "ThrowObject"},
  {"type": "StartPoses", "destroyPosition": [5, 1, 0], "destroyRotation": [0, 0, 90]}],
  "children": [{"name": "PositionCamera"}]})";

std::string Label(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "WidgetRect"}, {"type": "Text"}]})";
}
std::string Panel(const std::string& name, const std::string& children = "") {
  return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "WidgetRect"}], "children": [)" +
         children + "]}";
}

struct SceneOptions {
  std::string skins = R"("families": [["Bare"]])";  // the SkinFamilies fields; empty: the shipped skin list
  std::string groundTag = "MainObject";             // empty: no ground
  float groundTop = 0.0f;
  std::string extraObjects;  // more objects of the scene, each followed by a comma
};

// A gameplay scene: the camera 14 units in front of the play plane (as the shipped scenes), a ground whose top is y = 0
// (or `groundTop`),
// the match manager with every panel and label the end of play writes, a spawn point and hearts.
std::string GameplayScene(const std::string& scene, const SceneOptions& o) {
  const char* value[] = {"Distance", "Flips", "Time", "Score"};
  const std::string shown = value[static_cast<int>(ModeOfScene(scene).game)];
  std::string ground;
  if (!o.groundTag.empty())
    ground = R"({"name": "Ground", "tag": ")" + o.groundTag + R"(", "position": [0, )" + std::to_string(o.groundTop - 0.2f) +
             R"(, 0], "components": [{"type": "BoxCollider", "size": [400, 0.4, 4]}]},)";
  return R"({"objects": [
    {"name": "Sound", "components": [{"type": "AudioSource"},
      {"type": "SoundManager", "soundJump": "Jump", "soundCoin": "Coin", "clickRight": "click"}]},
    )" + (o.skins.empty() ? std::string(R"({"template": "SkinList", "name": "Skins"})")
                          : R"({"name": "Skins", "components": [{"type": "SkinFamilies", )" + o.skins + "}]}") + R"(,
    {"name": "Main Camera", "tag": "MainCamera", "position": [2.2, 2.8, -14], "components": [{"type": "Camera"}]},
    )" + ground + R"(
    {"name": "Spawn", "position": [0, 3, 0]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      )" + Panel("End", Label("Distance") + "," + Label("BestDistance") + "," + Label("Flips") + "," +
                 Label("BestFlips") + "," + Label("Time") + "," + Label("BestTime") + "," + Label("Score") + "," +
                 Label("BestScore") + "," + Label("Coin")) + R"(,
      )" + Panel("Pause") + R"(,
      )" + Panel("Level", Label("Result") + "," + Label("CoinLevel") + "," + Panel("Next") + "," + Panel("Restart")) + R"(,
      {"name": "Hearts", "components": [{"type": "WidgetRect"}], "children": [
        {"name": "H1", "components": [{"type": "WidgetRect"}]},
        {"name": "H2", "components": [{"type": "WidgetRect"}]},
        {"name": "H3", "components": [{"type": "WidgetRect"}]}]}
    ]},
    )" + o.extraObjects + R"(
    {"name": "Manager", "components": [{"type": "MatchManager", )" + ModeFields(scene) + R"(, "skins": "Skins",
      "survivalSpawn": "Spawn", "hearts": ["Canvas/Hearts/H1", "Canvas/Hearts/H2", "Canvas/Hearts/H3"]},
      {"type": "MatchHud", "pausePanel": "Canvas/Pause", "endlessEndPanel": "Canvas/End", "levelEndPanel": "Canvas/Level",
      "nextButton": "Canvas/Level/Next", "restartButton": "Canvas/Level/Restart",
      "levelResultText": "Canvas/Level/Result", "levelEndCoinsText": "Canvas/Level/CoinLevel",
      "endCoinsText": "Canvas/End/Coin",
      "endValueText": "Canvas/End/)" + shown + R"(", "endBestText": "Canvas/End/Best)" + shown + R"("}]}
  ]})";
}

class ThrowTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteTemplate("Bare", kBare);
    WriteTemplate("Jump", R"({"name": "Jump", "components": [{"type": "AudioSource", "clip": "jump", "playOnAwake": true}]})");
    WriteTemplate("Coin", R"({"name": "Coin", "components": [{"type": "AudioSource", "clip": "coin", "playOnAwake": true}]})");
    WriteTemplate("PlayerCanvas", ReadShipped("templates/PlayerCanvas.json"));
    WriteTemplate("SkinList", ReadShipped("templates/SkinList.json"));
    for (const auto& entry : std::filesystem::directory_iterator(ShippedContentDir() / "templates"))
      if (entry.path().filename().string().starts_with("Skin") && entry.path().stem() != "SkinList")
        WriteTemplate(entry.path().stem().string(), ReadShipped("templates/" + entry.path().filename().string()));
  }

  // Loads `scene` with the given prefs written first.
  void Load(const std::string& scene, const SceneOptions& options = {},
            const std::function<void(Preferences&)>& prefs = {}) {
    WriteBuildList({scene});
    WriteScene(scene, GameplayScene(scene, options));
    StartEngine();
    audio_ = &AudioSystem::Install(*engine_, false);
    audio_->recordPlays = true;
    if (prefs) prefs(engine_->prefs());
    ASSERT_TRUE(engine_->LoadSceneNow(scene));
    match_ = MatchManager::Instance();
    ASSERT_NE(match_, nullptr);
    ASSERT_TRUE(match_->player());
  }
  // A shipped skin by family and variant.
  void LoadSkin(const std::string& scene, int family, int variant = 0, const std::string& groundTag = "MainObject",
                const std::function<void(Preferences&)>& prefs = {}) {
    SceneOptions o;
    o.skins.clear();
    o.groundTag = groundTag;
    Load(scene, o, [&](Preferences& p) {
      p.SetInt(keys::kMainIDSkin, family);
      p.SetInt(keys::kSubIDSkin, variant);
      if (prefs) prefs(p);
    });
  }

 public:
  ThrowObject& Player() const { return *match_->player(); }
  RigidBody& Body() const { return *Player().rigidbody; }
  Object* Child(const std::string& name) const {
    Transform* t = Player().transform().Find(name);
    return t ? &t->object() : nullptr;
  }
  const std::string& TextAt(const std::string& path) const { return engine_->Find(path)->GetComponent<Text>()->text; }
  bool Shown(const std::string& path) const { return engine_->Find(path)->activeSelf(); }
  int Plays(const std::string& clip) const {
    int n = 0;
    for (const auto& p : audio_->plays()) n += p.clip == clip;
    return n;
  }
  // Runs frames until `done` or `seconds` of game time pass; false on time out.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      Frames(1);
      if (done()) return true;
    }
    return false;
  }

 protected:
  // A swipe through the input, pressed in the first frame and released in the last.
  void Swipe(Vec2 from, Vec2 to, int frames = 8) {
    for (int i = 0; i < frames; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(frames - 1);
      engine_->input().QueuePointer(i == 0 ? PointerPhase::Down : (i == frames - 1 ? PointerPhase::Up : PointerPhase::Move),
                                    from + (to - from) * t);
      Frames(1);
    }
  }

  MatchManager* match_ = nullptr;
  AudioSystem* audio_ = nullptr;
};

// ---- set-up ---------------------------------------------------------------------------------

// A landed object's contact parts: triggers off, and its solid mesh parts too when `solidsOff`.
void ExpectPartsDisarmed(const ThrowObject& p, bool solidsOff) {
  for (const auto& part : p.contactParts()) {
    if (part->boxCollider) {
      EXPECT_FALSE(part->boxCollider->enabled());
    }
    if (part->meshColliderTrigger) {
      EXPECT_FALSE(part->meshColliderTrigger->enabled());
    }
    if (part->meshColliderNotTrigger) {
      EXPECT_EQ(part->meshColliderNotTrigger->enabled(), !solidsOff);
    }
  }
}

TEST_F(ThrowTest, SetUpPrunesTheCollidersByModeAndSkin) {
  // Each family has contact parts only at the end(s) it sticks by: the bottom for most, the
  // top for the hammer (5), both for the phone, banana and skateboard (3, 6, 9).
  struct Case {
    const char* scene;
    int family;
    bool bottomBox, topBox, bottomMesh, topMesh, ownBox;
    size_t parts;
  };
  const Case cases[] = {
      {"Gameplay1", 0, true, false, false, false, true, 1},  {"Gameplay1", 9, true, true, false, false, true, 2},
      {"Gameplay1", 12, true, false, true, false, true, 2},  {"Gameplay2", 14, true, false, true, false, true, 2},
      {"Gameplay2", 3, true, true, false, false, true, 2},   {"Gameplay1", 5, false, true, false, false, true, 1},
      {"Gameplay3", 12, false, false, true, false, false, 1}, {"Gameplay3", 6, false, false, true, true, false, 2},
      {"Gameplay4", 0, false, false, true, false, false, 1}, {"Gameplay4", 10, false, false, true, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " family " + std::to_string(c.family));
    WriteBuildList({c.scene});
    WriteScene(c.scene, R"({"objects": [{"template": "SkinList"},
      {"name": "Manager", "components": [{"type": "MatchManager", )" + ModeFields(c.scene) + R"(, "skins": "SkinList"}]}]})");
    StartEngine();
    engine_->prefs().SetInt(keys::kMainIDSkin, c.family);
    ASSERT_TRUE(engine_->LoadSceneNow(c.scene));
    match_ = MatchManager::Instance();
    Frames(1);
    ThrowObject& p = Player();
    EXPECT_EQ(p.state, PlayerState::Playing);
    EXPECT_EQ(Child("ContactBottom") != nullptr, c.bottomBox);
    EXPECT_EQ(Child("ContactTop") != nullptr, c.topBox);
    EXPECT_EQ(Child("ContactMeshBottom") != nullptr, c.bottomMesh);
    EXPECT_EQ(Child("ContactMeshTop") != nullptr, c.topMesh);
    // What the mode does not use is switched off, so the object stays poolable as built.
    const BoxCollider* ownBox = p.GetComponent<BoxCollider>();
    EXPECT_EQ(ownBox && ownBox->enabled(), c.ownBox);
    if (const MeshCollider* hull = p.GetComponent<MeshCollider>()) EXPECT_FALSE(hull->enabled());
    EXPECT_EQ(!Read(p, "boxCollider").is_null(), c.ownBox);
    EXPECT_EQ(p.contactParts().size(), c.parts);
    for (const auto& part : p.contactParts()) EXPECT_TRUE(part);
    // Offline: no online labels, no network components.
    EXPECT_EQ(Child("Canvas"), nullptr);
    EXPECT_TRUE(Read(p, "networkView").is_null());
    if (const NetworkView* view = p.GetComponent<NetworkView>()) EXPECT_FALSE(view->enabled());
    EXPECT_TRUE(Child("PositionCamera"));
    EXPECT_EQ(p.torqueZ, -1000000.0f);
    EXPECT_EQ(p.maxForceX, ForceCapsOf(ModeOfScene(c.scene).game).x);
    engine_.reset();
  }
}

// ---- readiness and the throw ----------------------------------------------------------------

TEST_F(ThrowTest, ReadyOnlyAfterMoreThanAFifthOfASecondAtRest) {
  Load("Gameplay1");
  ThrowObject& p = Player();
  engine_->input().QueuePointer(PointerPhase::Down, {100, 100});
  Frames(1, 0.1f);
  // A release before readiness is ignored.
  engine_->input().QueuePointer(PointerPhase::Up, {900, 2000});
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(Read(p, "restSeconds").get<float>(), 0.2f);
  EXPECT_FALSE(p.readyToThrow);
  EXPECT_EQ(p.forceX, 100.0f);
  Frames(1, 0.1f);
  EXPECT_TRUE(p.readyToThrow);

  engine_->input().QueuePointer(PointerPhase::Down, {300, 500});
  Frames(1);
  engine_->input().QueuePointer(PointerPhase::Up, {600, 900});
  Frames(1);
  // The swipe is measured between the camera's projections of the two pixel positions.
  const Camera* camera = Camera::main(*engine_);
  const Vec3 from = camera->WorldToScreenPoint({300, 500, 0});
  const Vec3 to = camera->WorldToScreenPoint({600, 900, 0});
  EXPECT_NEAR(Read(p, "swipeStart")[0].get<float>(), from.x, 1e-2f);
  EXPECT_NEAR(Read(p, "swipeEnd")[1].get<float>(), to.y, 1e-2f);
  const Vec2 force =
      ThrowForce(GameMode::Racing, to.x - from.x, to.y - from.y, {10000, 20000}, SwipeScale({1080, 2340}, 204, 409));
  EXPECT_NEAR(p.forceX, force.x, 1.0f);
  EXPECT_NEAR(p.forceY, force.y, 1.0f);
  EXPECT_GT(p.forceX, 1000.0f);
  EXPECT_EQ(Plays("jump"), 0) << "the force and the sound wait for the next physics step";
  Frames(2);
  EXPECT_EQ(Plays("jump"), 1);
}

TEST_F(ThrowTest, TheThrowPushesOnceAndArmsThePartsAfterAFifthOfASecond) {
  LoadSkin("Gameplay1", 12);
  ThrowObject& p = Player();
  // The object starts just above the road and sticks on its first touch.
  ASSERT_TRUE(RunUntil([&] { return p.pinned && p.readyToThrow; }, 2.0f));
  ContactPart& part = *p.contactParts().front();
  EXPECT_FALSE(part.boxCollider->enabled());

  p.forceX = 7000;
  p.forceY = 14000;
  p.Throw();
  EXPECT_FALSE(p.pinned);
  // The routine applies the force after the next physics step and the step after that carries
  // it: two steps, within two or three frames as the frames and the steps fall.
  for (int frame = 0; frame < 3 && IsZeroVelocity(Body().velocity()); ++frame) Frames(1);
  const float m = Body().mass();
  EXPECT_NEAR(Body().velocity().x, 7000 * 0.02f / m, 0.05f);
  EXPECT_GT(Body().velocity().y, 14000 * 0.02f / m - 9.81f * 0.06f);
  EXPECT_LT(Body().angularVelocity().z, -Body().maxAngularVelocity() * 0.9f);
  EXPECT_FALSE(Body().isKinematic());
  EXPECT_TRUE(Body().useGravity());
  // Still disarmed within the first 0.2 s, armed after, and readiness is spent.
  EXPECT_FALSE(part.boxCollider->enabled());
  EXPECT_TRUE(p.readyToThrow);
  Frames(12);
  EXPECT_TRUE(part.boxCollider->enabled());
  EXPECT_FALSE(p.readyToThrow);
  for (const auto& each : p.contactParts()) {
    if (each->meshColliderTrigger) {
      EXPECT_TRUE(each->meshColliderTrigger->enabled());
    }
    if (each->meshColliderNotTrigger) {
      EXPECT_TRUE(each->meshColliderNotTrigger->enabled());
    }
  }
}

// ---- landing ---------------------------------------------------------------------------------

TEST_F(ThrowTest, LandingPinsAndDisarmsByMode) {
  struct Case {
    const char* scene;
    int family;
    bool solidsOffAfter;
  };
  for (const Case& c : {Case{"Gameplay1", 12, true}, Case{"Gameplay2", 0, true}, Case{"Gameplay3", 12, false},
                        Case{"Gameplay4", 3, false}}) {
    SCOPED_TRACE(c.scene);
    LoadSkin(c.scene, c.family);
    ThrowObject& p = Player();
    Frames(1);
    // Upright, a little above the ground, free to fall (survival would hold it at the spawn).
    Write(p, "heldAtSpawn", false);
    p.transform().SetPositionAndRotation({2, 1.0f, 0}, kIdentityRotation);
    ASSERT_TRUE(RunUntil([&] { return p.pinned; }, 2.0f));
    const Vec3 pinned = p.pinPosition;
    Frames(30);
    EXPECT_TRUE(ApproxEqual(p.transform().position(), pinned));
    EXPECT_TRUE(Body().isKinematic());
    EXPECT_FALSE(Body().useGravity());
    EXPECT_TRUE(IsZeroVelocity(Body().velocity()));
    ExpectPartsDisarmed(p, c.solidsOffAfter);
    engine_.reset();
  }
}

TEST_F(ThrowTest, AnObjectLoadedOntoASurfaceSticksEvenBeforeItsFirstFrame) {
  // The knife's start pose of each mode, with the ground raised into its contact parts.
  struct Case {
    const char* scene;
    float groundTop;
    bool solidsOffAfter;
  };
  for (const Case& c : {Case{"Gameplay1", 0.45f, true}, Case{"Gameplay4", 1.0f, false}}) {
    SCOPED_TRACE(c.scene);
    SceneOptions o;
    o.skins.clear();
    o.groundTop = c.groundTop;
    Load(c.scene, o);
    ThrowObject& p = Player();
    Frames(1, 0.03f);  // a physics step comes before the scene's first frame
    ASSERT_TRUE(p.pinned);
    const Vec3 pinned = p.pinPosition;
    Frames(15);
    EXPECT_TRUE(p.readyToThrow);
    EXPECT_TRUE(ApproxEqual(p.transform().position(), pinned));
    EXPECT_TRUE(Body().isKinematic());
    ASSERT_FALSE(p.contactParts().empty());
    ExpectPartsDisarmed(p, c.solidsOffAfter);
    engine_.reset();
  }
}

TEST_F(ThrowTest, OnlyMainObjectSurfacesHold) {
  LoadSkin("Gameplay1", 0, 0, "Untagged");
  ThrowObject& p = Player();
  EXPECT_FALSE(RunUntil([&] { return p.pinned; }, 2.0f));
  // It lies on the untagged ground, at rest and ready, not pinned.
  EXPECT_NEAR(p.transform().position().y, 0.0f, 1.0f);
  EXPECT_FALSE(Body().isKinematic());
}

TEST_F(ThrowTest, TouchingTheGoalWinsAndEndsThePlay) {
  LoadSkin("Gameplay1", 0, 0, "Goal", [](Preferences& prefs) { prefs.SetString(keys::kOfflineMode, keys::kLevelMode); });
  ThrowObject& p = Player();
  ASSERT_TRUE(RunUntil([&] { return p.state == PlayerState::Ended; }, 2.0f));
  EXPECT_TRUE(p.won);
  Frames(1);
  EXPECT_FALSE(Read(p, "endPending").get<bool>());
  EXPECT_EQ(TextAt("Canvas/Level/Result"), "WIN!");
}

// ---- flips -----------------------------------------------------------------------------------

TEST_F(ThrowTest, FlipsCountOnePerPassageThroughZeroAndStopAtRest) {
  LoadSkin("Gameplay2", 0, 0, "");  // no ground: the throw spins on and on
  ThrowObject& p = Player();
  p.pinned = true;
  p.pinPosition = {0, 50, 0};
  ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 1.0f));
  p.forceY = 20000;
  Body().set_angularDrag(0.0f);  // a steady spin
  p.Throw();
  ASSERT_TRUE(RunUntil([&] { return Read(p, "countingFlips").get<bool>(); }, 1.0f));
  int passages = 0;
  float z = p.transform().eulerAngles().z;
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    const float next = p.transform().eulerAngles().z;
    if (next > z + 180.0f) ++passages;  // a backward spin wraps from near 0 to near 360
    z = next;
  }
  EXPECT_GE(passages, 3);
  EXPECT_EQ(p.flips, passages);
  EXPECT_EQ(Plays("coin"), passages);

  // A landing zeroes the velocity: counting stops in that frame, what is left carries over.
  p.pinned = true;
  p.pinPosition = p.transform().position();
  Frames(1);
  EXPECT_FALSE(Read(p, "countingFlips").get<bool>());
  const int counted = p.flips;
  Frames(30);
  EXPECT_EQ(p.flips, counted);
}

// ---- destroy mode ----------------------------------------------------------------------------

TEST_F(ThrowTest, DestroyModeReplacesASpentObjectOnce) {
  Load("Gameplay4");
  ThrowObject* spent = &Player();
  Frames(1);
  spent->state = PlayerState::Spent;
  Frames(3);
  EXPECT_EQ(&Player(), spent) << "no hit yet: nothing replaces it";
  spent->hitTarget = true;
  Frames(1);
  ThrowObject* next = &Player();
  ASSERT_NE(next, spent);
  EXPECT_EQ(next->state, PlayerState::Playing);
  EXPECT_TRUE(ApproxEqual(next->transform().position(), Vec3(5, 1, 0)));
  EXPECT_NEAR(next->transform().eulerAngles().z, 90.0f, 1e-3f);
  EXPECT_FALSE(Read(*spent, "replacementPending").get<bool>());
  Ref<ThrowObject> old = spent;
  Frames(30);
  EXPECT_TRUE(old) << "the spent object stays for 2 s";
  EXPECT_EQ(&Player(), next);
  Frames(100);
  EXPECT_FALSE(old);
  std::vector<ThrowObject*> players;
  engine_->FindObjectsOfType(players);
  EXPECT_EQ(players.size(), 1u);
}

TEST_F(ThrowTest, ADestroyModeThrowStopsSticking) {
  LoadSkin("Gameplay4", 10);
  ThrowObject& p = Player();
  Frames(10);
  p.pinned = true;
  p.pinPosition = {0, 3, 0};
  ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 1.0f));
  p.Throw();
  Frames(20);
  EXPECT_EQ(p.state, PlayerState::Spent);
  EXPECT_TRUE(p.contactParts().empty());
  for (Transform* child : p.transform().children())
    if (const ContactPart* part = child->object().GetComponent<ContactPart>()) EXPECT_FALSE(part->enabled());
}

TEST_F(ThrowTest, DestroyModeEndPushesTwiceInOneFrameAndFreesOnlyTheRotation) {
  // The skins lock the play plane, which the push along z then cannot leave; a template
  // without that lock shows both pushes of the frame.
  for (const bool planeLock : {true, false}) {
    SCOPED_TRACE(planeLock);
    LoadSkin("Gameplay4", 3);
    ThrowObject& p = Player();
    Frames(2);
    Body().set_useGravity(false);
    Body().set_velocity(Vec3(0.0f));
    if (!planeLock) Body().set_constraints({Constraints::kFreezeRotationX | Constraints::kFreezeRotationY});
    Write(*match_, "destroyScore", 8);
    p.state = PlayerState::Ended;
    Frames(2);
    EXPECT_NEAR(Body().velocity().z, planeLock ? 0.0f : -6000.0f * 0.02f / Body().mass(), 0.05f);
    EXPECT_EQ(p.transform().position().z == 0.0f, planeLock);
    EXPECT_FALSE(Body().freezeRotation());
    EXPECT_EQ(Body().constraints().mask, planeLock ? Constraints::kFreezePositionZ : 0);
    EXPECT_EQ(match_->coins(), 2);
    EXPECT_EQ(engine_->prefs().GetInt(keys::kBestScoreGameplay4), 8);
    engine_.reset();
  }
}

// ---- end of play -----------------------------------------------------------------------------

TEST_F(ThrowTest, EndOfPlayPaysAndRecordsByMode) {
  struct Case {
    const char* what;
    const char* scene;
    std::function<void(Preferences&)> before;
    std::function<void(ThrowObject&, MatchManager&)> play;
    std::function<void(ThrowTest&, Preferences&)> check;
  };
  const auto endless = [](Preferences& p) {
    p.SetString(keys::kOfflineMode, keys::kEndlessMode);
    p.SetInt(keys::kCoin, 10);
  };
  const Case cases[] = {
      {"racing 39.9", "Gameplay1", endless,
       [](ThrowObject& p, MatchManager&) { p.distance = 39.9f; p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::kCoin), 11);
         EXPECT_EQ(t.TextAt("Canvas/End/Distance"), "39M");
         EXPECT_FLOAT_EQ(p.GetFloat(keys::kBestDistance), 39.9f);
         EXPECT_EQ(t.TextAt("Canvas/End/BestDistance"), "39M");
         EXPECT_EQ(t.TextAt("Canvas/End/Coin"), "1");
         EXPECT_TRUE(t.Shown("Canvas/End"));
         EXPECT_FALSE(t.Shown("Canvas/Level"));
         EXPECT_EQ(p.GetInt(keys::kCountRateGame), 1);
       }},
      {"racing 40 under a better record", "Gameplay1",
       [&](Preferences& p) { endless(p); p.SetFloat(keys::kBestDistance, 50.5f); },
       [](ThrowObject& p, MatchManager&) { p.distance = 40.0f; p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::kCoin), 12);
         EXPECT_FLOAT_EQ(p.GetFloat(keys::kBestDistance), 50.5f);
         EXPECT_EQ(t.TextAt("Canvas/End/BestDistance"), "50M");
       }},
      {"racing level won", "Gameplay1",
       [](Preferences& p) {
         p.SetString(keys::kOfflineMode, keys::kLevelMode);
         p.SetInt(keys::kTypeGame, 0);
         p.SetInt(keys::CurrentLevel(0), 2);
       },
       [](ThrowObject& p, MatchManager&) { p.distance = 61; p.won = true; p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetString(keys::LevelMode(0, 3)), "OK");
         EXPECT_EQ(p.GetInt(keys::CurrentLevel(0)), 3);
         EXPECT_EQ(t.TextAt("Canvas/Level/Result"), "WIN!");
         EXPECT_EQ(t.TextAt("Canvas/Level/CoinLevel"), "3");  // the level panel's coin label
         EXPECT_TRUE(t.Shown("Canvas/Level"));
         EXPECT_TRUE(t.Shown("Canvas/Level/Next"));
         EXPECT_FALSE(t.Shown("Canvas/Level/Restart"));
         EXPECT_FALSE(t.Shown("Canvas/End"));
       }},
      {"flipping level reached by the counter", "Gameplay2",
       [](Preferences& p) {
         p.SetString(keys::kOfflineMode, keys::kLevelMode);
         p.SetInt(keys::kTypeGame, 1);
         p.SetInt(keys::CurrentLevel(1), 4);
       },
       [](ThrowObject& p, MatchManager&) { p.flips = 7; },  // the target is 6
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetString(keys::LevelMode(1, 5)), "OK");
         EXPECT_EQ(p.GetInt(keys::CurrentLevel(1)), 5);
         EXPECT_EQ(p.GetInt(keys::kCoin), 3);
         EXPECT_EQ(p.GetInt(keys::kBestScore), 7);
         EXPECT_EQ(t.TextAt("Canvas/Level/Result"), "WIN!");
       }},
      {"flipping level lost", "Gameplay2",
       [](Preferences& p) {
         p.SetString(keys::kOfflineMode, keys::kLevelMode);
         p.SetInt(keys::kTypeGame, 1);
         p.SetInt(keys::CurrentLevel(1), 4);
       },
       [](ThrowObject& p, MatchManager&) { p.flips = 1; p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetString(keys::LevelMode(1, 5)), "");
         EXPECT_EQ(p.GetInt(keys::CurrentLevel(1)), 4);
         EXPECT_EQ(t.TextAt("Canvas/Level/Result"), "LOSE!");
         EXPECT_FALSE(t.Shown("Canvas/Level/Next"));
         EXPECT_TRUE(t.Shown("Canvas/Level/Restart"));
       }},
      {"flipping endless ignores a win", "Gameplay2",
       [&](Preferences& p) { endless(p); p.SetInt(keys::kTypeGame, 1); },
       [](ThrowObject& p, MatchManager&) { p.flips = 7; p.won = true; p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::CurrentLevel(1)), 0);
         EXPECT_EQ(p.GetString(keys::LevelMode(1, 1)), "");
         EXPECT_EQ(p.GetInt(keys::kCoin), 13);
         EXPECT_EQ(t.TextAt("Canvas/End/Flips"), "7");
         EXPECT_EQ(t.TextAt("Canvas/End/BestFlips"), "7");
       }},
      {"destroy score 8", "Gameplay4", endless,
       [](ThrowObject& p, MatchManager& m) { Write(m, "destroyScore", 8); p.state = PlayerState::Ended; },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::kCoin), 12);
         EXPECT_EQ(t.TextAt("Canvas/End/Score"), "8");
         EXPECT_EQ(t.TextAt("Canvas/End/BestScore"), "8");
       }},
      {"survival third life", "Gameplay3", endless,
       [](ThrowObject& p, MatchManager&) {
         p.survivalSeconds = 59.9f;
         p.deaths = 3;
         p.state = PlayerState::Ended;
       },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::kCoin), 19);
         EXPECT_EQ(t.TextAt("Canvas/End/Time"), "00:59");
         EXPECT_EQ(t.TextAt("Canvas/End/BestTime"), "00:59");
         EXPECT_EQ(t.TextAt("Canvas/End/Coin"), "9");
         EXPECT_TRUE(t.Shown("Canvas/End"));
         EXPECT_FALSE(t.Shown("Canvas/Hearts/H3"));
         EXPECT_EQ(p.GetInt(keys::kCountRateGame), 1);
       }},
      {"survival first life", "Gameplay3", endless,
       [](ThrowObject& p, MatchManager&) {
         p.survivalSeconds = 59.9f;
         p.deaths = 1;
         Write(p, "heldAtSpawn", false);
         p.transform().set_position({7, -4, 0});
         p.state = PlayerState::Ended;
       },
       [](ThrowTest& t, Preferences& p) {
         EXPECT_EQ(p.GetInt(keys::kCoin), 10);
         EXPECT_FALSE(t.Shown("Canvas/End"));
         EXPECT_FALSE(t.Shown("Canvas/Hearts/H1"));
         EXPECT_TRUE(t.Shown("Canvas/Hearts/H2"));
         EXPECT_EQ(p.GetInt(keys::kCountRateGame), 0);
         ThrowObject& player = t.Player();
         EXPECT_EQ(player.state, PlayerState::Playing);
         EXPECT_TRUE(Read(player, "endPending").get<bool>());
         EXPECT_TRUE(Read(player, "heldAtSpawn").get<bool>());
         EXPECT_TRUE(ApproxEqual(player.transform().position(), Vec3(0, 3, 0)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.scene, {}, c.before);
    Frames(1);
    c.play(Player(), *match_);
    Frames(2);
    EXPECT_FALSE(Read(Player(), "endPending").get<bool>() && Player().state == PlayerState::Ended);
    c.check(*this, engine_->prefs());
    engine_.reset();
  }
}

// ---- landings ----------------------------------------------------------------------------------

// A thrown knife coming down on the road: on its point it sticks at once; on its handle or flat
// it bounces (it rises again) and then lies still, stuck, never balanced on its handle.
TEST_F(ThrowTest, AMissedLandingBouncesAndThenLiesStillWhileThePointSticksAtOnce) {
  struct Case {
    const char* what;
    float turn;  // degrees about z; 0 is point down
    bool bounces;
  };
  for (const Case& c : {Case{"point first", 10, false}, Case{"handle first", 175, true}, Case{"flat", 90, true}}) {
    SCOPED_TRACE(c.what);
    LoadSkin("Gameplay1", 0);
    ThrowObject& p = Player();
    ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 3.0f));
    // In flight after a throw: free, its parts armed, coming down fast.
    p.pinned = false;
    Body().set_isKinematic(false);
    Body().set_useGravity(true);
    p.transform().set_position({0, 3, 0});
    p.transform().set_localEulerAngles({0, 0, c.turn});
    for (const auto& part : p.contactParts()) part->SetCollidersEnabled(true, true);
    Body().set_velocity({0, -7, 0});
    Body().set_angularVelocity(Vec3(0.0f));
    float fallingFor = 0, risingSpeed = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
          fallingFor += 1.0f / 60;
          if (fallingFor > 0.1f) risingSpeed = std::max(risingSpeed, Body().velocity().y);
          return p.pinned;
        },
        6.0f));
    EXPECT_EQ(risingSpeed > 1.0f, c.bounces) << risingSpeed;
    const Vec3 handle = p.transform().rotation() * Vec3(0, 1, 0);  // from the point to the pommel
    if (c.bounces) {
      EXPECT_GT(handle.y, -0.8f) << "not left standing on its handle";
    } else {
      EXPECT_GT(handle.y, 0.9f) << "stuck by its point, as it came down";
    }
    engine_.reset();
  }
}

// Every skin's outline is its model grown a little, part by part, dark, casting no shadow and
// set behind the model. After a look changes, scripts/make_outlines.py writes it again.
TEST_F(ThrowTest, EverySkinOutlineFollowsItsModel) {
  LoadSkin("Gameplay1", 0);
  Object* list = engine_->Instantiate("SkinList", Vec3(0.0f), kIdentityRotation);
  ASSERT_NE(list, nullptr);
  const SkinFamilies* skins = list->GetComponent<SkinFamilies>();
  ASSERT_NE(skins, nullptr);
  for (int f = 0; f < 15; ++f) {
    for (const std::string& name : *skins->Family(f)) {
      SCOPED_TRACE(name);
      Object* player = engine_->Instantiate(name, Vec3(0.0f, -50.0f, 0.0f), kIdentityRotation);
      ASSERT_NE(player, nullptr);
      std::vector<MeshRenderer*> model;
      player->transform().Find("Model")->object().GetComponentsInChildren(model, true);
      std::vector<MeshPart> parts;
      for (const MeshRenderer* r : model) parts.insert(parts.end(), r->parts.begin(), r->parts.end());
      Transform* outline = player->transform().Find("Outline");
      ASSERT_NE(outline, nullptr);
      EXPECT_GT(outline->localPosition().z, 0.0f);
      const MeshRenderer* drawn = outline->object().GetComponent<MeshRenderer>();
      ASSERT_NE(drawn, nullptr);
      EXPECT_FALSE(drawn->castShadows);
      EXPECT_LT(drawn->color.r + drawn->color.g + drawn->color.b, 0.5f);
      ASSERT_EQ(drawn->parts.size(), parts.size());
      for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(drawn->parts[i].mesh, parts[i].mesh) << "part " << i;
        for (int axis = 0; axis < 3; ++axis) EXPECT_GT(drawn->parts[i].scale[axis], parts[i].scale[axis]) << "part " << i;
      }
      engine_->Destroy(player);
    }
  }
}

// ---- tuning ------------------------------------------------------------------------------------

// On a 1080 x 2340 phone, an upward-forward swipe of a third of the screen throws every skin a
// few units and turns it over; it lands and sticks (or comes to rest and is ready again).
TEST_F(ThrowTest, ANaturalSwipeThrowsAFewUnitsAndLands) {
  for (int family = 0; family < 15; ++family) {
    SCOPED_TRACE("family " + std::to_string(family));
    LoadSkin("Gameplay1", family);
    ThrowObject& p = Player();
    ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 3.0f));
    const float startX = p.transform().position().x;
    Swipe({420, 700}, {660, 1480});
    Frames(20);  // readiness is spent 0.2 s into the flight
    EXPECT_FALSE(p.readyToThrow);
    EXPECT_GT(p.forceY, 5000.0f);
    EXPECT_LT(p.forceY, 20000.0f);
    float turned = 0, last = p.transform().eulerAngles().z;
    const bool settled = RunUntil(
        [&] {
          const float z = p.transform().eulerAngles().z;
          float d = std::fabs(z - last);
          turned += std::min(d, 360.0f - d);
          last = z;
          return p.pinned || p.readyToThrow;
        },
        6.0f);
    ASSERT_TRUE(settled);
    const float thrown = p.transform().position().x - startX;
    EXPECT_GT(thrown, 1.5f);
    EXPECT_LT(thrown, 6.0f);
    EXPECT_GT(turned, 180.0f);
    EXPECT_GT(p.transform().position().y, -0.5f);
    engine_.reset();
  }
}

TEST_F(ThrowTest, AThrowsLandingPlaysItsFeelOnceAndAnUnthrownLandingNone) {
  SceneOptions o;
  o.skins.clear();
  o.extraObjects = R"({"name": "Feel", "components": [{"type": "AudioSource", "clip": "thud"},
    {"type": "PlayFeel", "landingSound": "Feel", "throwSound": "Feel/Whoosh"}],
    "children": [{"name": "Whoosh", "components": [{"type": "AudioSource", "clip": "whoosh"}]}]},)";
  Load("Gameplay1", o);
  ThrowObject& p = Player();
  // Set down from above without a throw: it sticks, silently.
  p.transform().SetPositionAndRotation({2, 1.0f, 0}, kIdentityRotation);
  ASSERT_TRUE(RunUntil([&] { return p.pinned; }, 2.0f));
  EXPECT_EQ(Plays("thud"), 0);
  ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 3.0f));
  Swipe({420, 700}, {660, 1480});
  Frames(20);
  EXPECT_EQ(Plays("whoosh"), 1);
  ASSERT_TRUE(RunUntil([&] { return p.pinned; }, 6.0f));
  Frames(30);
  EXPECT_EQ(Plays("thud"), 1) << "one landing, one thud";
}

TEST_F(ThrowTest, AFullSwipeSaturatesTheForce) {
  LoadSkin("Gameplay1", 0);
  ThrowObject& p = Player();
  ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 3.0f));
  Swipe({10, 10}, {1070, 2330});
  EXPECT_FLOAT_EQ(p.forceX, 10000.0f);
  EXPECT_FLOAT_EQ(p.forceY, 20000.0f);
}

// ---- the pause ------------------------------------------------------------------------------

// The pause panel takes the pointer: a swipe over the dimmed game throws nothing, not when it
// is released under the panel nor when the finger is lifted after resuming.
TEST_F(ThrowTest, ASwipeUnderThePausePanelNeverThrows) {
  for (const bool liftAfterResume : {false, true}) {
    SCOPED_TRACE(liftAfterResume ? "lifted after resuming" : "lifted while paused");
    LoadSkin("Gameplay1", 0, 0, "MainObject", [](Preferences& p) { p.SetString(keys::kOfflineMode, keys::kEndlessMode); });
    ThrowObject& p = Player();
    ASSERT_TRUE(RunUntil([&] { return p.readyToThrow; }, 3.0f));
    const Vec3 before = p.transform().position();
    engine_->input().QueueBack();
    Frames(1);
    ASSERT_EQ(engine_->clock().timeScale(), 0.0f);
    const Vec2 from{420, 700}, to{660, 1480};
    engine_->input().QueuePointer(PointerPhase::Down, from);
    Frames(1);
    engine_->input().QueuePointer(PointerPhase::Move, to);
    Frames(1);
    if (!liftAfterResume) {
      engine_->input().QueuePointer(PointerPhase::Up, to);
      Frames(1);
    }
    match_->ResumeGame();
    Frames(1);
    if (liftAfterResume) {
      engine_->input().QueuePointer(PointerPhase::Up, to);
      Frames(1);
    }
    Frames(60);
    EXPECT_EQ(p.transform().position(), before);
    EXPECT_TRUE(p.readyToThrow);
    engine_.reset();
  }
}

// A restart from the end panel of a play that ended under the pause opens the scene at normal
// speed: the new object comes to rest and gets ready to throw. (The back key on the end panel
// itself is ignored.)
TEST_F(ThrowTest, ARestartOverThePauseOpensTheSceneAtNormalSpeed) {
  LoadSkin("Gameplay1", 0, 0, "MainObject", [](Preferences& p) { p.SetString(keys::kOfflineMode, keys::kEndlessMode); });
  ASSERT_TRUE(RunUntil([&] { return Player().readyToThrow; }, 3.0f));
  engine_->input().QueueBack();
  Frames(1);
  ASSERT_EQ(engine_->clock().timeScale(), 0.0f);
  Player().EndPlay();
  Frames(2);
  ASSERT_TRUE(Shown("Canvas/End"));
  ASSERT_EQ(engine_->clock().timeScale(), 0.0f);
  match_->RestartGame();
  Frames(1);
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
  match_ = MatchManager::Instance();
  ASSERT_NE(match_, nullptr);
  ASSERT_NE(match_->player(), nullptr);
  EXPECT_TRUE(RunUntil([&] { return Player().readyToThrow; }, 3.0f));
}

// A long-lived or edited profile: the match's sums saturate instead of wrapping.
TEST_F(ThrowTest, TheMatchsSumsStayAtTheIntLimit) {
  LoadSkin("Gameplay1", 0, 0, "MainObject", [](Preferences& p) {
    p.SetString(keys::kOfflineMode, keys::kLevelMode);
    p.SetInt(keys::kCoin, INT32_MAX - 1);
    p.SetInt(keys::kCountRateGame, INT32_MAX);
    p.SetInt(keys::kTypeGame, 0);
    p.SetInt(keys::CurrentLevel(0), INT32_MAX);
  });
  Frames(1);
  Player().distance = 100;  // five coins
  Player().won = true;
  Player().EndPlay();
  Frames(2);
  EXPECT_EQ(match_->coins(), 5);
  EXPECT_EQ(engine_->prefs().GetInt(keys::kCoin), INT32_MAX);
  EXPECT_EQ(engine_->prefs().GetInt(keys::kCountRateGame), INT32_MAX);
  EXPECT_EQ(engine_->prefs().GetInt(keys::CurrentLevel(0)), INT32_MAX);
}

}  // namespace
}  // namespace flipstick::testing
