// Effects: fixed particle pools, bursts that follow the quality level and stay off headless,
// tweens and counters that end exactly on their targets, a shake that leaves play alone.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/effects/camera_shake.h"
#include "platform/effects/count_up_text.h"
#include "platform/effects/effects.h"
#include "platform/effects/particle_emitter.h"
#include "platform/effects/pointer_trail.h"
#include "platform/effects/widget_tween.h"
#include "platform/render/camera.h"
#include "platform/render/quality.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// Exercises the particle pool on its own, then the effect components inside a running engine. The
// engine tests share one scene, which Start writes and loads either with Effects installed or
// without, and that choice alone decides whether the components animate or stay at rest. Tests
// then trigger an effect, step frames and read its state back. Frame counts are picked against the
// durations written in the scene, so changing one means checking the other.
TEST(ParticlePoolTest, StorageIsMadeOnceAndSpawnsBeyondItAreDropped) {
  ParticlePool pool;
  EXPECT_EQ(pool.Spawn(), nullptr) << "no storage before warm-up";
  pool.Reserve(8);
  const Particle* storage = pool.storage();
  pool.Reserve(64);  // never grows
  EXPECT_EQ(pool.capacity(), 8);
  EXPECT_EQ(pool.storage(), storage);
  for (int round = 0; round < 50; ++round) {
    int spawned = 0;
    for (int i = 0; i < 20; ++i)
      if (Particle* p = pool.Spawn()) {
        // Spawning stops when the eight slots are full, so lifetimes run from 0.05 to at most 0.12
        // s. The three updates below add up to 0.05 s, so longer-lived particles carry over and
        // the next round has to spawn among survivors.
        p->lifetime = 0.05f + 0.01f * static_cast<float>(i);
        ++spawned;
      }
    EXPECT_LE(pool.size(), 8);
    for (int frame = 0; frame < 3; ++frame) pool.Update(1.0f / 60.0f, [](Particle& p, float dt) { p.position.y += dt; });
    EXPECT_EQ(pool.storage(), storage);
  }
  // Every particle outlives nothing past its lifetime.
  pool.Update(1.0f, [](Particle&, float) {});
  // The single step of 1 s is far beyond the longest lifetime of 0.12 s, so nothing may be left.
  EXPECT_EQ(pool.size(), 0);
}

TEST(ParticlePoolTest, UpdateKeepsTheLiveParticlesPacked) {
  ParticlePool pool;
  pool.Reserve(4);
  // Short and long lives alternate, so the 0.2 s step empties slots between survivors and the pool
  // has to close the gaps. Four spawns fit the capacity of 4, which is why the pointer is used
  // unchecked.
  for (float life : {0.5f, 0.1f, 0.5f, 0.1f}) pool.Spawn()->lifetime = life;
  pool.Update(0.2f, [](Particle&, float) {});
  ASSERT_EQ(pool.size(), 2);
  for (const Particle& p : pool.live()) EXPECT_FLOAT_EQ(p.lifetime, 0.5f);
}

// Holds the scene shared by the tests below. Its numbers are what they count on: a burst of 16 in
// a pool of 40, a lifetime fixed at 0.5 s by equal bounds, a pop of 0.3 s and a counter of 0.5 s
// after a delay of 0.1 s.
class EffectsTest : public EngineTest {
 protected:
  void Start(bool drawn) {
    WriteBuildList({"S"});
    WriteScene("S", R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}, {"type": "CameraShake"}]},
      {"name": "Dust", "position": [1, 2, 3], "components": [{"type": "ParticleEmitter", "capacity": 40, "burst": 16,
        "lifetime": [0.5, 0.5], "speed": [1, 2], "gravity": 5}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
        {"name": "Trail", "components": [{"type": "WidgetRect"}, {"type": "PointerTrail"}]},
        {"name": "Card", "components": [{"type": "WidgetRect"}, {"type": "WidgetTween", "motion": "Pop", "seconds": 0.3, "amount": 0.3}]},
        {"name": "Plus", "active": false, "components": [{"type": "WidgetRect"}, {"type": "Text", "text": "+1"},
          {"type": "WidgetTween", "motion": "Float", "seconds": 0.5, "amount": 100}]},
        {"name": "Coins", "components": [{"type": "WidgetRect"}, {"type": "Text", "text": "0"},
          {"type": "CountUpText", "seconds": 0.5, "delay": 0.1, "tick": "Canvas/Coins"}, {"type": "AudioSource", "clip": "tick"}]}]}]})");
    StartEngine();
    // Audio and effects are installed before the scene loads, so its components find them from
    // their first frame. Recording plays lets a test ask later what sounded.
    AudioSystem::Install(*engine_, false).recordPlays = true;
    if (drawn) Effects::Install(*engine_);
    ASSERT_TRUE(engine_->LoadSceneNow("S"));
    Frames(1);
  }
  // The quality level is static and outlives the engine, so a level set by one test would carry
  // over into the next.
  void TearDown() override { Quality::SetLevel(Quality::kDefaultLevel); }
  // The path must name an object of the scene, since the result of Find is used at once. Inactive
  // objects are found too, which the hidden Plus needs.
  template <class T> T* Get(const char* path) { return engine_->Find(path)->GetComponent<T>(); }
};

TEST_F(EffectsTest, HeadlessEveryEffectStaysIdleAndMakesNothing) {
  Start(false);
  ParticleEmitter* dust = Get<ParticleEmitter>("Dust");
  dust->Play();
  EXPECT_TRUE(dust->particles().empty());
  EXPECT_EQ(dust->pool().capacity(), 0) << "no pool is made without drawn frames";
  CameraShake* shake = Get<CameraShake>("Camera");
  shake->Shake(1.0f);
  shake->Kick(Vec3(0, -1, 0));
  Frames(2);
  EXPECT_EQ(shake->trauma(), 0.0f);
  EXPECT_EQ(shake->offset(), Vec3(0.0f));
  // Components that would run every frame are switched off.
  EXPECT_FALSE(Get<PointerTrail>("Canvas/Trail")->enabled());
  EXPECT_FALSE(Get<WidgetTween>("Canvas/Card")->enabled());
  EXPECT_EQ(Get<WidgetTween>("Canvas/Card")->look(), TweenLook{});
  Get<WidgetTween>("Canvas/Plus")->Play();
  EXPECT_FALSE(engine_->Find("Canvas/Plus")->activeSelf()) << "a float stays hidden";
  // A counter shows its value at once; its sound is the game's and still plays.
  Get<CountUpText>("Canvas/Coins")->CountTo(42);
  // No frame has run since CountTo, so the scene's delay and duration are both skipped.
  EXPECT_EQ(Get<Text>("Canvas/Coins")->text, "42");
}

TEST_F(EffectsTest, BurstsAreCappedByThePoolAndItsStorageNeverMoves) {
  Start(true);
  ParticleEmitter* dust = Get<ParticleEmitter>("Dust");
  dust->Play();
  ASSERT_EQ(static_cast<int>(dust->particles().size()), 16);
  // No frame has run since Play, so the particles still sit on the emitter's position despite
  // their starting speed.
  for (const Particle& p : dust->particles()) EXPECT_LT(glm::distance(p.position, Vec3(1, 2, 3)), 1e-4f);
  const Particle* storage = dust->pool().storage();
  // Play gave 16 particles and the first PlayAt makes 32. The second would make 48, so from there
  // on the pool's 40 slots cut the bursts short.
  for (int i = 0; i < 10; ++i) {
    dust->PlayAt(Vec3(0.0f));
    EXPECT_LE(static_cast<int>(dust->particles().size()), 40);
    Frames(2);
  }
  EXPECT_EQ(dust->pool().storage(), storage);
  EXPECT_EQ(dust->pool().capacity(), 40);
  // Gravity pulls them down; after their lifetime they are gone.
  Frames(40);
  EXPECT_TRUE(dust->particles().empty());
}

TEST_F(EffectsTest, BurstsShrinkWithTheQualityLevel) {
  Start(true);
  ParticleEmitter* dust = Get<ParticleEmitter>("Dust");
  int previous = 0;
  for (int level = 0; level < Quality::count(); ++level) {
    Quality::SetLevel(level);
    // Without the Stop, particles of the last level would be counted along with the new burst.
    dust->Stop();
    dust->Play();
    const int n = static_cast<int>(dust->particles().size());
    EXPECT_EQ(n, dust->BurstSize());
    EXPECT_GE(n, previous) << Quality::current().name;
    // Scaling down must still leave one particle, so an effect never vanishes at a low level.
    EXPECT_GE(n, 1);
    previous = n;
  }
  Quality::SetLevel(0);
  EXPECT_LT(dust->BurstSize(), 16 / 2);
  Quality::SetLevel(Quality::count() - 1);
  EXPECT_EQ(dust->BurstSize(), 16);
}

TEST_F(EffectsTest, TweensAndCountersEndExactlyOnTheirTargets) {
  Start(true);
  WidgetTween* pop = Get<WidgetTween>("Canvas/Card");
  // Along the way a pop is smaller than its rest, overshoots, and ends exactly at rest.
  EXPECT_LT(pop->LookAt(0.05f).scale, 1.0f);
  EXPECT_GT(pop->LookAt(0.2f).scale, 1.0f);
  // Compared exactly, at the very end of the 0.3 s and beyond it, so a finished tween leaves no
  // rounding remainder on its widget.
  for (float t : {0.3f, 0.31f, 5.0f}) EXPECT_EQ(pop->LookAt(t), TweenLook{}) << t;
  Frames(30);
  EXPECT_EQ(pop->look(), TweenLook{});
  // Hidden and shown again, it pops again from its start.
  engine_->Find("Canvas/Card")->SetActive(false);
  Frames(2);
  engine_->Find("Canvas/Card")->SetActive(true);
  // Checked before any frame runs: the restart must happen on activation, or the card would show
  // at full size for a moment.
  EXPECT_EQ(pop->look(), pop->LookAt(0.0f));
  Frames(3);
  EXPECT_LT(pop->look().scale, 1.0f);

  WidgetTween* plus = Get<WidgetTween>("Canvas/Plus");
  plus->Play();
  EXPECT_TRUE(engine_->Find("Canvas/Plus")->activeSelf());
  Frames(10);
  EXPECT_GT(plus->look().offset.y, 0.0f);
  Frames(30);
  EXPECT_FALSE(engine_->Find("Canvas/Plus")->activeSelf()) << "a float hides itself when done";

  CountUpText* coins = Get<CountUpText>("Canvas/Coins");
  coins->CountTo(137);
  // Twelve frames have to land inside the 0.6 s of delay and counting, and the sixty that follow
  // have to run past it.
  Frames(12);
  EXPECT_TRUE(coins->counting());
  EXPECT_LT(coins->shown(), 137);
  Frames(60);
  EXPECT_FALSE(coins->counting());
  EXPECT_EQ(Get<Text>("Canvas/Coins")->text, "137");
  // The scene's tick names the Coins object itself, whose AudioSource makes the recorded plays.
  EXPECT_FALSE(AudioSystem::Of(*engine_)->plays().empty()) << "it ticks as it counts";
}

TEST_F(EffectsTest, AShakeMovesOnlyTheDrawnViewAndSettles) {
  Start(true);
  Camera* camera = Camera::main(*engine_);
  CameraShake* shake = Get<CameraShake>("Camera");
  const Mat4 view = camera->ViewMatrix();
  const Vec3 projected = camera->WorldToScreenPoint(Vec3(1, 1, 0));
  shake->Shake(0.8f);
  shake->Kick(Vec3(0, -0.2f, 0));
  Frames(3);
  EXPECT_GT(Length(shake->offset()), 0.0f);
  // The shake is applied to a copy of the view matrix that is handed in. The camera's own matrix
  // and its screen projection stay as they were, so anything computed from them is unaffected by a
  // shake.
  EXPECT_NE(shake->Apply(view), view);
  EXPECT_EQ(camera->ViewMatrix(), view) << "the camera itself does not move";
  EXPECT_EQ(camera->WorldToScreenPoint(Vec3(1, 1, 0)), projected);
  Frames(60);
  // The values must reach zero exactly, not just come near it, for Apply to give back the same
  // matrix.
  EXPECT_EQ(shake->trauma(), 0.0f);
  EXPECT_EQ(shake->offset(), Vec3(0.0f));
  EXPECT_EQ(shake->Apply(view), view);
}

}  // namespace
}  // namespace flipstick::testing
