// The run-wide sound manager and the small interface helpers, in headless scenes with the
// silent audio backend (it keeps the same play and mute state as a real device).
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"
#include "profile/ui_helpers.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// Both scenes hold this same object, so loading either one brings a second manager into a run that
// already has one. The AudioSource beside the manager is the one its clicks play through, and the
// clip names right and wrong are what the tests look for in the recorded plays.
constexpr const char* kSoundObject = R"({"name": "Sound", "components": [
    {"type": "AudioSource"},
    {"type": "SoundManager", "soundJump": "Jump", "soundCoin": "Coin", "clickRight": "right", "clickWrong": "wrong"}]})";

class SoundTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"A", "B"});
    WriteScene("A", std::string(R"({"objects": [)") + kSoundObject + R"(,
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
        {"name": "Panel", "components": [{"type": "WidgetRect"}, {"type": "ClosablePanel"}]},
        {"name": "Fps", "components": [{"type": "WidgetRect"}, {"type": "Text"}]}]},
      {"name": "Helpers", "components": [{"type": "FpsLabel", "fpsText": "Canvas/Fps"}, {"type": "QuitOnEscapeOrBack"}]}
    ]})");
    WriteScene("B", std::string(R"({"objects": [)") + kSoundObject + "]}");
    // The manager's effects are copies of these templates. Each is named after its effect and
    // plays on awake, and both share the clip fx, the mark by which EffectSources tells them from
    // the manager's own source.
    for (const char* effect : {"Jump", "Coin"})
      WriteTemplate(effect, std::string(R"({"name": ")") + effect +
                                R"(", "components": [{"type": "AudioSource", "clip": "fx", "playOnAwake": true}]})");
    StartEngine();
    audio_ = &AudioSystem::Install(*engine_, false);
    // Recording is on before the scene loads, so plays made while it loads are in the list too.
    // Tests that count plays or index into them clear it first.
    audio_->recordPlays = true;
    ASSERT_TRUE(engine_->LoadSceneNow("A"));
    Frames(1);
    sound_ = SoundManager::Instance();
    ASSERT_NE(sound_, nullptr);
  }
  std::vector<AudioSource*> EffectSources() const {
    std::vector<AudioSource*> out;
    engine_->FindObjectsOfType(out);
    std::erase_if(out, [](AudioSource* s) { return s->clip != "fx"; });
    return out;
  }

  AudioSystem* audio_ = nullptr;
  SoundManager* sound_ = nullptr;
};

TEST_F(SoundTest, FirstManagerOfTheRunStaysAcrossLoadsAndCopiesRemoveThemselves) {
  const Handle first = sound_->handle();
  // The run starts in A, so the loads go to another scene, back to the first and away again. Each
  // brings its own Sound object, and after one frame only the manager from the first load may be
  // left, now in the persistent scene.
  for (const char* scene : {"B", "A", "B"}) {
    ASSERT_TRUE(engine_->LoadScene(scene));
    Frames(1);
    std::vector<SoundManager*> managers;
    engine_->FindObjectsOfType(managers, true);
    ASSERT_EQ(managers.size(), 1u) << scene;
    EXPECT_EQ(managers[0]->handle(), first);
    EXPECT_EQ(SoundManager::Instance(), managers[0]);
    EXPECT_EQ(&managers[0]->object().scene(), &engine_->persistentScene());
  }
  // The kept manager still plays.
  sound_->PlayClickRight();
  ASSERT_FALSE(audio_->plays().empty());
  EXPECT_EQ(audio_->plays().back().clip, "right");
}

TEST_F(SoundTest, ClicksRestartTheOneSourceOfTheManager) {
  audio_->ClearPlays();
  sound_->PlayClickRight();
  sound_->PlayClickWrong();
  sound_->PlayClickRight();
  ASSERT_EQ(audio_->plays().size(), 3u);
  EXPECT_EQ(audio_->plays()[0].clip, "right");
  EXPECT_EQ(audio_->plays()[1].clip, "wrong");
  for (const auto& p : audio_->plays()) EXPECT_EQ(p.source, "Sound");
  EXPECT_EQ(sound_->GetComponent<AudioSource>()->clip, "right");
}

TEST_F(SoundTest, MuteSilencesClicksAndLaterEffectsButNotEffectsAlreadyPlaying) {
  // Jump is made before the mute and Coin after it. That order is the whole test: the mute state
  // is taken when a copy is made and not changed afterwards.
  sound_->PlaySoundJump();
  sound_->Mute();
  EXPECT_TRUE(sound_->muted());
  sound_->PlaySoundCoin();
  sound_->PlayClickRight();
  Frames(1);  // effect copies play before their first frame
  sound_->Normal();
  EXPECT_FALSE(sound_->muted());
  Frames(1);

  std::vector<AudioSource*> effects = EffectSources();
  ASSERT_EQ(effects.size(), 2u);
  const auto byName = [&](const char* name) {
    for (AudioSource* s : effects)
      if (s->object().name() == name) return s;
    return static_cast<AudioSource*>(nullptr);
  };
  ASSERT_TRUE(byName("Jump") && byName("Coin"));
  EXPECT_FALSE(byName("Jump")->mute);
  EXPECT_TRUE(byName("Coin")->mute);  // unmuting does not reach copies already made
  // Each recorded play keeps the mute state it started with, so the muted click and coin can still
  // be found after Normal has been called.
  bool mutedClick = false, mutedCoin = false;
  for (const auto& p : audio_->plays()) {
    mutedClick |= p.clip == "right" && p.muted;
    mutedCoin |= p.source == "Coin" && p.muted;
  }
  EXPECT_TRUE(mutedClick);
  EXPECT_TRUE(mutedCoin);
}

TEST_F(SoundTest, EffectCopiesAreRemovedOneAndAHalfSecondsLater) {
  sound_->PlaySoundJump();
  Frames(8, 0.175f);  // 1.4 s
  EXPECT_EQ(EffectSources().size(), 1u);
  Frames(1, 0.175f);  // 1.575 s
  EXPECT_EQ(EffectSources().size(), 0u);
}

TEST_F(SoundTest, ClosingAPanelResumesThePausedGame) {
  engine_->clock().set_timeScale(0.0f);
  audio_->ClearPlays();
  engine_->Find("Canvas/Panel")->GetComponent<ClosablePanel>()->ClosePanel();
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
  EXPECT_FALSE(engine_->Find("Canvas/Panel")->activeSelf());
  ASSERT_EQ(audio_->plays().size(), 1u);
  EXPECT_EQ(audio_->plays()[0].clip, "right");
}

TEST_F(SoundTest, FrameRateLabelSmoothsScaledFrameTime) {
  const Text* label = engine_->Find("Canvas/Fps")->GetComponent<Text>();
  const auto shown = [&] {
    EXPECT_EQ(label->text.rfind("FPS: ", 0), 0u) << label->text;
    return std::stoi(label->text.substr(5));
  };
  // SetUp ran one 1/60 s frame from 0: the smoothed time is a tenth of it.
  EXPECT_NEAR(shown(), 600, 1);
  // Each frame moves the smoothed time a tenth of the way to the real one, so after 200 frames the
  // error left from the start is scaled by 0.9^200, far below one frame per second.
  Frames(200, 1.0f / 60.0f);
  EXPECT_NEAR(shown(), 60, 1);
  // Paused: the frame time is 0, the smoothed time shrinks by a tenth and the rate climbs.
  engine_->clock().set_timeScale(0.0f);
  Frames(1, 1.0f / 60.0f);
  EXPECT_EQ(shown(), 67);  // ceil(60 / 0.9)
  Frames(1, 1.0f / 60.0f);
  EXPECT_EQ(shown(), 75);  // ceil(60 / 0.81)
}

TEST_F(SoundTest, BackKeyQuitsWhereTheQuitHelperIs) {
  EXPECT_FALSE(engine_->quitRequested());
  Frames(3);
  // The key is only queued here; the helper sees it in the next frame, so the request shows after
  // one.
  engine_->input().QueueBack();
  Frames(1);
  EXPECT_TRUE(engine_->quitRequested());
}

}  // namespace
}  // namespace flipstick::testing
