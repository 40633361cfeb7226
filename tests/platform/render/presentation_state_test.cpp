// What headless runs rely on without GL or a sound device: camera projection, quality levels,
// post-processing fields, sound state and button clicks.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/content/content_library.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/post_process.h"
#include "platform/render/quality.h"
#include "platform/window/widget_input.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// ---- camera --------------------------------------------------------------------------------

class CameraTest : public EngineTest {
 protected:
  // Content is written before StartEngine, and the scene is loaded after it. If the load fails,
  // the fatal assertion in SetUp makes the test framework skip the test body, so no test runs with
  // camera_ still null.
  void SetUp() override {
    WriteBuildList({"View"});
    // Helper is listed first but has no tag, so a lookup that went by scene order alone would
    // return the wrong camera. The 60 degree field of view and 0.5 near plane are the numbers the
    // projection tests below build on.
    WriteScene("View", R"({"objects": [
      {"name": "Helper", "components": [{"type": "Camera"}]},
      {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5}]}]})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("View"));
    camera_ = engine_->Find("Main")->GetComponent<Camera>();
  }
  Camera* camera_ = nullptr;
};

TEST_F(CameraTest, MainIsTheTaggedCameraThenTheFirstActiveOne) {
  EXPECT_EQ(Camera::main(*engine_), camera_);
  // With the tagged camera inactive, the lookup has to fall back to Helper instead of returning
  // null or the inactive camera.
  engine_->Find("Main")->SetActive(false);
  EXPECT_EQ(Camera::main(*engine_), engine_->Find("Helper")->GetComponent<Camera>());
}

TEST_F(CameraTest, WorldToScreenFollowsThePinholeModel) {
  engine_->set_screenSize({1000, 2000});
  // Half of the 60 degree vertical field is 30 degrees, so the view reaches about 0.577 up and
  // down at depth 1 and grows linearly with depth. Sideways it reaches that times the aspect, 1000
  // / 2000 = 0.5.
  const float halfHeight = std::tan(glm::radians(30.0f));  // at one metre
  const float aspect = 0.5f;
  struct Case {
    Vec3 world;
    Vec3 screen;
  };
  // Looking along +z from the origin: +x is right, +y is up, z is the distance.
  const Case cases[] = {
      {{0, 0, 10}, {500, 1000, 10}},
      {{halfHeight * aspect * 4, 0, 4}, {1000, 1000, 4}},
      {{0, -halfHeight * 8, 8}, {500, 0, 8}},
      {{-halfHeight * aspect * 2 * 0.5f, halfHeight * 2 * 0.5f, 2}, {250, 1500, 2}},
  };
  // Screen y grows upwards. In the second case x = 0.577 * 0.5 * 4 is exactly the right edge at
  // depth 4, hence pixel 1000. The last case lies halfway to the left edge and halfway to the top,
  // giving 500 - 250 = 250 and 1000 + 500 = 1500.
  for (const Case& c : cases) {
    const Vec3 s = camera_->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 0.05f);
    EXPECT_NEAR(s.y, c.screen.y, 0.05f);
    EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
  }
}

TEST_F(CameraTest, ScreenToWorldInvertsWorldToScreenForAnyPose) {
  engine_->set_screenSize({1080, 2340});
  const Vec3 poses[][2] = {{{0, 0, 0}, {0, 0, 0}}, {{3, 7, -12}, {25, 40, 0}}, {{-5, 2, 1}, {-10, 200, 30}}};
  const Vec3 points[] = {{1, 2, 3}, {-4, 0.5f, 9}, {10, -3, 20}};
  for (const auto& pose : poses) {
    camera_->transform().set_position(pose[0]);
    camera_->transform().set_eulerAngles(pose[1]);
    for (const Vec3& p : points) {
      // Undoing the camera's position and rotation leaves the point in camera space, where z is
      // the depth along the view direction and not the distance to the eye. From the unrotated
      // pose at the origin, (1, 2, 3) has depth 3 although it is about 3.74 away.
      const Vec3 local = glm::inverse(camera_->transform().rotation()) * (p - pose[0]);
      if (local.z <= camera_->nearClipPlane) continue;  // behind the camera: no screen point
      const Vec3 s = camera_->WorldToScreenPoint(p);
      EXPECT_NEAR(s.z, local.z, 1e-3f);
      // A pixel alone fixes just a ray; the depth in s.z picks the point on it. That is why the
      // whole result is passed back and not merely x and y.
      const Vec3 back = camera_->ScreenToWorldPoint(s);
      EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f) << "pose " << pose[0].x << " point " << p.x;
    }
  }
  // The projection matrix the renderer draws with agrees with the screen mapping.
  const Vec3 p{1, 2, 3};
  camera_->transform().set_position({0, 0, -5});
  camera_->transform().set_eulerAngles({10, 20, 0});
  // Dividing by w takes clip space to -1..1, and times 0.5 plus 0.5 takes that to 0..1 of the
  // screen size. Neither axis is flipped, so both mappings have y pointing up. If the two
  // disagreed, things placed by screen position would drift from what is drawn.
  const Vec4 clip = camera_->ProjectionMatrix() * camera_->ViewMatrix() * Vec4(p, 1);
  const Vec3 s = camera_->WorldToScreenPoint(p);
  EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 1080, s.x, 0.01f);
  EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * 2340, s.y, 0.01f);
  const Ray ray = camera_->ScreenPointToRay({s.x, s.y});
  // The ray passes through the pixel where p landed, so the direction from its origin to p must
  // equal its own. The comparison is against a normalized vector, so the ray's direction has to be
  // unit length too.
  EXPECT_NEAR(glm::distance(glm::normalize(p - ray.origin), ray.direction), 0.0f, 1e-4f);
}

// ---- quality, environment and post-processing fields ---------------------------------------

TEST(QualityTest, SixOrMoreNamedLevelsFromCheapToCostly) {
  const auto levels = Quality::levels();
  ASSERT_GE(levels.size(), 6u);
  const std::vector<std::string> list = Quality::names();
  // The set drops duplicates, so equal sizes mean that no two levels share a name.
  const std::set<std::string> names(list.begin(), list.end());
  EXPECT_EQ(names.size(), levels.size());
  // Neighbouring levels may share a value, but none of these three settings may drop as the index
  // rises.
  for (size_t i = 1; i < levels.size(); ++i) {
    EXPECT_GE(levels[i].renderScale, levels[i - 1].renderScale) << levels[i].name;
    EXPECT_GE(levels[i].msaaSamples, levels[i - 1].msaaSamples) << levels[i].name;
    EXPECT_GE(levels[i].shadowMapSize, levels[i - 1].shadowMapSize) << levels[i].name;
  }
  // The level is static state that outlives this test, so it is remembered here and put back at
  // the end for the tests that follow in the same process.
  const int before = Quality::level();
  const unsigned generation = Quality::generation();
  // An index past the end is clamped to the last level. With false as the second argument the
  // level moves but the generation counter does not.
  Quality::SetLevel(99, false);
  EXPECT_EQ(Quality::level(), Quality::count() - 1);
  EXPECT_EQ(Quality::generation(), generation) << "cheap changes leave the targets alone";
  // A negative index is clamped to 0. The second argument is left at its default here, and this
  // time the generation has to change.
  Quality::SetLevel(-3);
  EXPECT_EQ(Quality::level(), 0);
  EXPECT_STREQ(Quality::current().name, levels[0].name);
  EXPECT_NE(Quality::generation(), generation) << "expensive changes rebuild at once";
  Quality::SetLevel(before);
}

TEST(EnvironmentTest, SkyFogAndAmbientComeFromTheSceneBlock) {
  // The horizon is filled in from the clear colour even though sky stays false, so code reading
  // skyHorizon gets a usable value either way. Green 0x20 is 32, and 32 / 255 is about 0.125.
  const Environment plain = ReadEnvironment(Json::parse(R"({"clearColor": "#102030"})"));
  EXPECT_FALSE(plain.sky);
  EXPECT_FALSE(plain.fog);
  EXPECT_NEAR(plain.skyHorizon.g, 0x20 / 255.0f, 1e-4f) << "without sky colours the sky is the clear colour";
  // Colours are given here both as a hex string and as an array of floats. The number 7 is
  // neither, and it must not stop the other entries from being read.
  const Environment e = ReadEnvironment(Json::parse(
      R"({"skyTop": "#0000FF", "skyHorizon": [1, 1, 1], "fogStart": 10, "fogEnd": 50, "ambientIntensity": 0.5, "ambientColor": 7})"));
  EXPECT_TRUE(e.sky);
  EXPECT_EQ(e.skyTop, Vec3(0, 0, 1));
  EXPECT_EQ(e.skyGround, Vec3(1, 1, 1)) << "the ground defaults to the horizon";
  EXPECT_EQ(e.fogColor, Vec3(1, 1, 1)) << "fog blends into the horizon by default";
  EXPECT_TRUE(e.fog);
  EXPECT_FLOAT_EQ(e.fogEnd, 50.0f);
  EXPECT_FLOAT_EQ(e.ambientIntensity, 0.5f);
  EXPECT_EQ(e.ambientColor, Environment{}.ambientColor) << "a bad entry keeps its default";
}

class PostProfileContentTest : public EngineTest {};

TEST_F(PostProfileContentTest, EffectsAreObjectsOfSettingsAndTyposAreErrors) {
  WriteBuildList({"Good", "Bad"});
  WriteScene("Good", R"({"objects": [{"name": "Camera", "components": [{"type": "PostProcessProfile",
    "bloom": {"active": true, "intensity": 0.5}, "vignette": {"active": false, "color": "#102030"}}]}]})");
  WriteScene("Bad", R"({"objects": [{"name": "Camera", "components": [{"type": "PostProcessProfile",
    "bloom": {"actve": true}}]}]})");
  StartEngine();
  // Just Good is loaded. The misspelt key in Bad is left for CheckContent below, which reports on
  // scenes that were never loaded.
  ASSERT_TRUE(engine_->LoadSceneNow("Good"));
  const auto* p = engine_->Find("Camera")->GetComponent<PostProcessProfile>();
  EXPECT_TRUE(p->bloom.active);
  EXPECT_FLOAT_EQ(p->bloom.intensity, 0.5f);
  // A setting left out of a written effect keeps the default of its struct, so turning on bloom
  // with an intensity does not reset the threshold to zero.
  EXPECT_FLOAT_EQ(p->bloom.threshold, BloomSettings{}.threshold);
  EXPECT_FALSE(p->depthOfField.active);
  // Encoding goes the other way, from component to JSON, through the field's type description. The
  // hex colour comes back as an array of floats, with blue at index 2: 0x30 is 48, and 48 / 255 is
  // about 0.188.
  const Json encoded = engine_->types().Of(*p)->Field("vignette")->encode(*p);
  EXPECT_EQ(encoded["active"], false);
  EXPECT_NEAR(encoded["color"][2].get<float>(), 0x30 / 255.0f, 1e-4f);

  const auto errors = engine_->CheckContent();
  // Exactly one error means that Good adds none and that the typo is not reported twice. The
  // message has to name the misspelt key so that an author can find it.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].ToString().find("actve"), std::string::npos) << errors[0].ToString();
}

// ---- sound state ---------------------------------------------------------------------------

class SoundStateTest : public EngineTest {
 protected:
  void SetUp() override {
    // A 0.5 s clip: 8 kHz, 8-bit mono PCM.
    std::string wav = "RIFF____WAVEfmt ";
    // WAV numbers are little-endian, so the lowest byte goes first.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The format chunk: its length of 16, PCM with one channel, 8000 samples and 8000 bytes a
    // second, then one byte per sample frame at 8 bits. The explicit length of 4 is needed because
    // these literals contain zero bytes, at which a plain string conversion would stop.
    wav += u32(16) + std::string("\x01\x00\x01\x00", 4) + u32(8000) + u32(8000) + std::string("\x01\x00\x08\x00", 4);
    // 4000 one-byte samples at 8000 a second last 0.5 s. Unsigned 8-bit audio has its midpoint at
    // 0x80, so the clip is silent.
    wav += "data" + u32(4000) + std::string(4000, '\x80');
    content_.Write("sounds/beep.wav", wav);
    WriteBuildList({"Sound"});
    WriteScene("Sound", R"({"objects": [
      {"name": "A", "components": [{"type": "AudioSource", "clip": "beep"}]},
      {"name": "B", "components": [{"type": "AudioSource", "clip": "beep", "playOnAwake": true, "mute": true}]},
      {"name": "Missing", "components": [{"type": "AudioSource", "clip": "nothing"}]}]})");
    StartEngine();
    audio_ = &AudioSystem::Install(*engine_, false);
    // Recording is switched on before the scene loads, so that the play B starts by itself is not
    // missed.
    audio_->recordPlays = true;
    ASSERT_TRUE(engine_->LoadSceneNow("Sound"));
    a_ = engine_->Find("A")->GetComponent<AudioSource>();
  }
  AudioSystem* audio_ = nullptr;
  AudioSource* a_ = nullptr;
};

TEST_F(SoundStateTest, PlaysAreRecordedAndLastAsLongAsTheirClip) {
  Frames(1);
  ASSERT_EQ(audio_->plays().size(), 1u) << "playOnAwake starts before the first frame";
  EXPECT_EQ(audio_->plays()[0].source, "B");
  EXPECT_TRUE(audio_->plays()[0].muted);
  EXPECT_FLOAT_EQ(audio_->ClipLength("beep"), 0.5f);

  a_->Play();
  Frames(15, 0.02f);  // 0.3 s
  EXPECT_TRUE(a_->isPlaying());
  // Without the restart the first play would be 0.6 s old after the next 15 frames and over. Still
  // playing at that point therefore shows that the clip began again; 15 more frames bring the
  // second play to 0.6 s, past its end.
  a_->Play();  // from the start again: the first play is cut off, not layered
  Frames(15, 0.02f);
  EXPECT_TRUE(a_->isPlaying()) << "0.3 s into the second play of a 0.5 s clip";
  Frames(15, 0.02f);
  EXPECT_FALSE(a_->isPlaying());
  // One play by B and two by A: a restart is recorded as a play of its own.
  EXPECT_EQ(audio_->plays().size(), 3u);

  AudioSource* missing = engine_->Find("Missing")->GetComponent<AudioSource>();
  // A source whose clip cannot be found may be told to play, but it never counts as playing.
  missing->Play();
  EXPECT_FALSE(missing->isPlaying());
}

TEST_F(SoundStateTest, MuteAndVolumeReachTheVoiceAndDestroyingStopsIt) {
  AudioSource* b = engine_->Find("B")->GetComponent<AudioSource>();
  Frames(1);
  EXPECT_TRUE(b->isPlaying()) << "a muted source still plays";
  // Muting sets the gain to zero and leaves the voice running, so unmuting partway does not start
  // the clip over.
  EXPECT_EQ(audio_->MixerGain(*b), 0.0f);
  b->mute = false;
  b->volume = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(audio_->MixerGain(*b), 0.5f);
  // The master volume multiplies the source's own: 0.5 * 0.5 = 0.25. A frame is run after each
  // change before the gain is read.
  audio_->masterVolume = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(audio_->MixerGain(*b), 0.25f);

  a_->loop = true;
  a_->Play();
  // 60 frames of 0.02 s are 1.2 s, more than two lengths of the clip, so a source that did not
  // loop would have stopped.
  Frames(60, 0.02f);
  EXPECT_TRUE(a_->isPlaying()) << "a looping clip keeps playing";
  a_->Stop();
  EXPECT_FALSE(a_->isPlaying());
  engine_->Destroy(engine_->Find("B"));
  Frames(1);
  EXPECT_EQ(audio_->backend().Playing(0), false) << "the destroyed source's voice ended";
}

// ---- buttons -------------------------------------------------------------------------------

class ButtonPressTest : public EngineTest {
 protected:
  // With pivot and anchors at the lower left, Low spans x 100 to 500 and High 300 to 700, both y
  // 100 to 300, so they overlap from 300 to 500. Covered lies wholly inside Panel, which comes
  // later and has an Image but no Button. Click handlers are added after loading, once the buttons
  // exist.
  void SetUp() override {
    WriteBuildList({"UI"});
    // Matching width on a 1080-wide screen: canvas units are pixels. Two overlapping buttons,
    // the later drawn on top; a third under a panel.
    WriteScene("UI", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "WidgetRect"}],
      "children": [
        {"name": "Low", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [400, 200]}, {"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Label", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "Image", "color": "#FF0000"}, {"type": "Text", "text": "Low"}]}]},
        {"name": "High", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [300, 100], "sizeDelta": [400, 200]}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Covered", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 1000], "sizeDelta": [400, 200]}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Panel", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [0, 900], "sizeDelta": [1080, 500]}, {"type": "Image", "color": [0, 0, 0, 0.5]}]}]}]})");
    StartEngine();
    WidgetInput::Install(*engine_);
    ASSERT_TRUE(engine_->LoadSceneNow("UI"));
    for (const char* name : {"Low", "High", "Covered"})
      engine_->Find(std::string("Canvas/") + name)->GetComponent<Button>()->AddClickHandler([this, name] { clicks_ += name; });
  }
  // The press gets a frame of its own, while the move and the release share the next one. A
  // release therefore has to be judged at its new position, even though no frame ran between the
  // two events.
  void Tap(Vec2 down, Vec2 up) {
    engine_->input().QueuePointer(PointerPhase::Down, down);
    Frames(1);
    engine_->input().QueuePointer(PointerPhase::Move, up);
    engine_->input().QueuePointer(PointerPhase::Up, up);
    Frames(1);
  }
  Button* button(const char* name) { return engine_->Find(std::string("Canvas/") + name)->GetComponent<Button>(); }
  // Each handler appends its button's name, so a double click or a click on two buttons shows up
  // as a longer string instead of passing unnoticed.
  std::string clicks_;
};

TEST_F(ButtonPressTest, PressAndReleaseInsideTheTopmostButtonClicksIt) {
  struct Case {
    Vec2 down, up;
    const char* clicked;
  };
  const Case cases[] = {
      {{150, 150}, {160, 160}, "Low"},   // on the button's own label: still the button
      {{400, 150}, {410, 150}, "High"},  // the overlap: the later drawn wins
      {{150, 150}, {900, 150}, ""},      // released outside
      {{50, 50}, {150, 150}, ""},        // pressed outside
      {{150, 1050}, {150, 1050}, ""},    // under the panel
  };
  // The release at x 900 is beyond High's right edge at 700, so it lands on no button. The last
  // case shows that a plain image blocks the button beneath it, although it has no click of its
  // own to give.
  for (const Case& c : cases) {
    clicks_.clear();
    Tap(c.down, c.up);
    EXPECT_EQ(clicks_, c.clicked) << c.down.x << "," << c.down.y;
  }
  // The same tap clicked Low in the first case, so the interactable flag alone accounts for the
  // silence.
  button("Low")->interactable = false;
  clicks_.clear();
  Tap({150, 150}, {150, 150});
  EXPECT_EQ(clicks_, "");
}

TEST_F(ButtonPressTest, PressedWhileHeldInsideAndThePressIsTheButtonsAlone) {
  engine_->input().QueuePointer(PointerPhase::Down, {150, 150});
  Frames(1);
  EXPECT_TRUE(button("Low")->pressed());
  EXPECT_FALSE(engine_->input().PointerWentDown()) << "a press on a button starts no swipe";
  EXPECT_FALSE(engine_->input().PointerHeld());
  // Low ends at x 500, so 1000 is well outside. The press still belongs to the button while the
  // pointer is away: coming back shows it pressed again without a new Down, and a release there
  // clicks.
  engine_->input().QueuePointer(PointerPhase::Move, {1000, 150});
  Frames(1);
  EXPECT_FALSE(button("Low")->pressed()) << "dragged off";
  engine_->input().QueuePointer(PointerPhase::Move, {150, 150});
  Frames(1);
  EXPECT_TRUE(button("Low")->pressed()) << "back on";
  engine_->input().QueuePointer(PointerPhase::Up, {150, 150});
  Frames(1);
  EXPECT_FALSE(button("Low")->pressed());
  EXPECT_FALSE(engine_->input().PointerReleased()) << "nor does its release end one";
  EXPECT_EQ(clicks_, "Low");
  // A press beside the buttons is the game's.
  engine_->input().QueuePointer(PointerPhase::Down, {50, 50});
  Frames(1);
  // The earlier press that the button took must leave nothing behind that hides this one from the
  // game.
  EXPECT_TRUE(engine_->input().PointerWentDown());
  engine_->input().QueuePointer(PointerPhase::Up, {50, 50});
  Frames(1);
  EXPECT_TRUE(engine_->input().PointerReleased());
}

}  // namespace
}  // namespace flipstick::testing
