#pragma once
// Bursts of particles, tuned in content. In a scene an emitter simulates in world units and the
// renderer draws all live particles as camera-facing billboards, one batched draw; on a widget
// object (inside a canvas) it works in canvas units around its rectangle's centre and the widget
// pass draws its particles in the widget tree's order (confetti over an end card, coins flying
// to a counter). Each emitter holds a fixed pool, made at its first burst; a burst beyond the
// pool is cut. Bursts shrink with the quality level, and without drawn frames (headless) a
// burst does nothing at all.
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/effects/particle_pool.h"
#include "platform/scene/component.h"

namespace flipstick {

class WidgetRect;

enum class ParticleShape { Circle, Square };
template <> struct EnumNames<ParticleShape> {
  static constexpr std::array values{std::pair{ParticleShape::Circle, "Circle"}, std::pair{ParticleShape::Square, "Square"}};
};

class ParticleEmitter : public Component {
 public:
  static constexpr int kMaxCapacity = 512;

  int capacity = 64;              // particles alive at once, at most kMaxCapacity
  int burst = 16;                 // particles per Play() at the highest quality
  Vec2 lifetime{0.4f, 0.8f};      // seconds, drawn between the two
  Vec2 speed{1.0f, 3.0f};         // units (or canvas units) per second
  Vec3 direction{0.0f, 1.0f, 0.0f};
  float spread = 45.0f;           // degrees around `direction`; 180 is every way
  float radius = 0.0f;            // particles start within this distance of the emitter
  float gravity = 0.0f;           // units per second squared, downwards (negative rises)
  float drag = 0.0f;              // share of speed lost per second
  Vec2 size{0.2f, 0.0f};          // at birth and at death
  std::vector<Vec4> colors{Vec4(1.0f)};  // each particle takes one at random
  float endAlpha = 0.0f;          // opacity at death, as a share of the colour's
  ParticleShape shape = ParticleShape::Circle;
  float spin = 0.0f;              // degrees per second at most, either way (squares tumble)
  float stretch = 0.0f;           // world emitters: streaks this many seconds of motion long
  // Widget emitters: every particle flies to this widget's centre over its lifetime.
  Ref<WidgetRect> target;

  // A burst at the emitter's own place, or at a world point (widget emitters: an offset in
  // canvas units from their centre).
  void Play();
  void PlayAt(const Vec3& position);
  void Stop() { pool_.Clear(); }

  // What the passes draw.
  std::span<const Particle> particles() const { return pool_.live(); }
  bool onWidget() const { return onWidget_; }
  const ParticlePool& pool() const { return pool_; }
  // Particles of one burst at the current quality level.
  int BurstSize() const;

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<ParticleEmitter>& t);

 private:
  void Advance(float dt);
  ParticlePool pool_;
  EffectRandom random_;
  Vec3 homeOffset_{0.0f};  // widget emitters with a target: the target's centre, from ours
  bool onWidget_ = false;
};

}  // namespace flipstick
