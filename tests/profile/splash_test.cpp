/*
 * Plays the shipped Splash scene on the game clock and checks what it shows at given times and
 * when it gives way to Menu. SetUp loads the scene and keeps pointers to its two images. PlayUntil
 * then steps the clock forward to a moment, after which the tests read the image colours or the
 * active scene's name. It needs a running clock, so the paused test steps frames itself.
 */
#include <gtest/gtest.h>

#include "platform/content/content_library.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>(EngineConfig{ShippedContentDir(), Vec2(1080, 2340), nullptr});
    RegisterAllTypesForTests(engine_->types());
    ASSERT_TRUE(engine_->LoadSceneNow("Splash"));
    background_ = engine_->Find("Canvas/Background")->GetComponent<Image>();
    logo_ = engine_->Find("Canvas/Logo")->GetComponent<Image>();
  }
  // Runs frames of `dt` until `seconds` of game time have passed.
  void PlayUntil(double seconds, float dt = 0.05f) {
    while (engine_->clock().time() + 1e-6 < seconds) engine_->RunFrame(dt);
  }
  std::unique_ptr<Engine> engine_;
  Image* background_;
  Image* logo_;
};

TEST_F(SplashTest, BackgroundDipsToBlackThenTheLogoFadesIn) {
  struct Case { double at; float grey; float logoAlpha; };
  const Case cases[] = {
      {0.10, 0.6f, 0.0f},   // 1 - 0.1 * 4
      {0.25, 0.0f, 0.0f},   // still in the first branch at exactly 0.25
      {1.00, 0.5f, 0.5f},   // (1.0 - 0.25) / 1.5
      {1.75, 1.0f, 1.0f},
      {3.00, 1.0f, 1.0f},
  };
  // The times must rise: one engine runs through all the cases and its clock only goes forward.
  for (const auto& c : cases) {
    PlayUntil(c.at);
    EXPECT_NEAR(background_->color.r, c.grey, 1e-4f) << "at " << c.at;
    EXPECT_FLOAT_EQ(background_->color.r, background_->color.b);
    EXPECT_FLOAT_EQ(background_->color.a, 1.0f);
    EXPECT_NEAR(logo_->color.a, c.logoAlpha, 1e-4f) << "at " << c.at;
    EXPECT_EQ(logo_->color.r, 1.0f);
  }
  EXPECT_EQ(engine_->activeScene().name(), "Splash");
}

TEST_F(SplashTest, MenuLoadsOnTheFirstFrameAfterThreeAndAHalfSeconds) {
  PlayUntil(3.5, 0.05f);  // exactly 3.5 s: not yet beyond it
  EXPECT_EQ(engine_->activeScene().name(), "Splash");
  engine_->RunFrame(0.05f);
  EXPECT_EQ(engine_->activeScene().name(), "Menu");
}

TEST_F(SplashTest, PausedTimeHoldsTheSplash) {
  engine_->clock().set_timeScale(0.0f);
  // This is 20 s of frame time, well past the 3.5 s after which the menu would load, but game time
  // stays at 0 and the background at 1 - 0 * 4 = 1.
  for (int i = 0; i < 400; ++i) engine_->RunFrame(0.05f);
  EXPECT_EQ(engine_->activeScene().name(), "Splash");
  EXPECT_FLOAT_EQ(background_->color.r, 1.0f);
}

}  // namespace
}  // namespace flipstick::testing
