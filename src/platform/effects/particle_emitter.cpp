/*
 * Turns a burst into particles and moves them until they die. PlayAt reserves the pool and draws
 * each particle's start values from the emitter's own random source; OnFrame passes the time step
 * to Advance while the pool holds any. onWidget_ decides the coordinate space, the clock and
 * whether particles may home on a target.
 */
#include "platform/effects/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

namespace {
std::optional<std::string> Capacity(int value) {
  if (value < 1 || value > ParticleEmitter::kMaxCapacity) return "a capacity from 1 to 512";
  return std::nullopt;
}
std::optional<std::string> Range(Vec2 value) {
  if (value.x < 0.0f || value.y < value.x) return "[low, high] with 0 <= low <= high";
  return std::nullopt;
}
float EaseInOut(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

void ParticleEmitter::OnStart() {
  if (!Effects::Of(engine())) set_enabled(false);  // nothing to move, ever
  onWidget_ = GetComponent<WidgetRect>() != nullptr;
  // Each emitter its own sequence, from its name: the same every run.
  uint64_t seed = 1469598103934665603ull;
  // FNV-1a over the bytes of the name, so emitters of the same name share one sequence. The cast
  // keeps a byte above 127 from being sign-extended into the upper bits.
  for (const char c : object().name()) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  random_ = EffectRandom(seed);
}

int ParticleEmitter::BurstSize() const {
  // A burst of 16 at a share of 0.5 gives 8. A burst of 1 at 0.25 would round to 0 and is held at
  // 1, while a burst of 0 stays empty.
  return std::max(burst > 0 ? 1 : 0, static_cast<int>(std::lround(static_cast<float>(burst) * Effects::share())));
}

void ParticleEmitter::Play() { PlayAt(onWidget_ ? Vec3(0.0f) : transform().position()); }

void ParticleEmitter::PlayAt(const Vec3& position) {
  if (!Effects::Of(engine())) return;
  onWidget_ = GetComponent<WidgetRect>() != nullptr;
  pool_.Reserve(std::clamp(capacity, 1, kMaxCapacity));
  homeOffset_ = Vec3(0.0f);
  if (const WidgetRect* to = target.get(); to && onWidget_)
    if (const WidgetRect* self = GetComponent<WidgetRect>()) {
      // Measured once per burst, from centre to centre, as widget particles live in offsets from
      // the emitter's centre. All live particles share it, so a new burst also re-aims those still
      // flying.
      const Vec2 d = to->CanvasRect().center() - self->CanvasRect().center();
      homeOffset_ = Vec3(d, 0.0f);
    }
  const Vec3 axis = onWidget_ ? Vec3(direction.x, direction.y, 0.0f) : direction;
  for (int i = 0, n = BurstSize(); i < n; ++i) {
    Particle* p = pool_.Spawn();
    if (!p) break;
    Vec3 heading = random_.Cone(axis, spread);
    if (onWidget_) {
      heading.z = 0.0f;  // flat on the screen
      // Dropping z shortens the heading; scaling it back to length 1 keeps the drawn speed. One
      // that pointed almost straight along z is left short rather than divided by nearly zero.
      if (const float l = Length(heading); l > 1e-4f) heading /= l;
    }
    p->position = position + heading * (radius * random_.Value());
    p->origin = p->position;
    p->velocity = heading * random_.Range(speed);
    p->lifetime = std::max(0.01f, random_.Range(lifetime));
    p->startSize = size.x;
    p->endSize = size.y;
    // With 3 colours a draw of 0.5 picks index 1. The largest draw times 3 rounds up to 3.0 in
    // float, hence the cap at the last index.
    p->color = colors.empty() ? Vec4(1.0f)
                              : colors[std::min(colors.size() - 1, static_cast<size_t>(random_.Value() * static_cast<float>(colors.size())))];
    p->spin = glm::radians(random_.Range(-spin, spin));
    p->angle = random_.Range(0.0f, 6.2831853f);
  }
}

void ParticleEmitter::OnFrame() {
  // Widget effects keep moving while the game is paused, as the interface does.
  if (pool_.size() > 0) Advance(onWidget_ ? engine().clock().unscaledDelta() : engine().clock().delta());
}

void ParticleEmitter::Advance(float dt) {
  const bool homing = onWidget_ && target.get();
  // A drag of 2 over 0.1 s keeps 0.8 of the speed; the floor at 0 stops a long step from reversing
  // it.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  // Widgets count up the screen, the world up the y axis: gravity pulls both down.
  pool_.Update(dt, [&](Particle& p, float step) {
    p.angle += p.spin * step;
    if (homing) {
      // Out along the burst first, then curving in to land on the target as life ends.
      const float t = EaseInOut(std::min(1.0f, p.t()));
      // Control point of a quadratic Bezier curve, half a lifetime's flight out: at speed 200 and
      // lifetime 1 it lies 100 units away. Gravity and drag play no part on this path.
      const Vec3 bend = p.origin + p.velocity * (p.lifetime * 0.5f);
      p.position = (1.0f - t) * (1.0f - t) * p.origin + 2.0f * (1.0f - t) * t * bend + t * t * homeOffset_;
      return;
    }
    p.velocity.y -= gravity * step;
    p.velocity *= keep;
    p.position += p.velocity * step;
  });
}

void ParticleEmitter::Describe(TypeBuilder<ParticleEmitter>& t) {
  using E = ParticleEmitter;
  t.Field("capacity", &E::capacity, Capacity)
      .Field("burst", &E::burst)
      .Field("lifetime", &E::lifetime, Range)
      .Field("speed", &E::speed, Range)
      .Field("direction", &E::direction)
      .Field("spread", &E::spread)
      .Field("radius", &E::radius)
      .Field("gravity", &E::gravity)
      .Field("drag", &E::drag)
      .Field("size", &E::size)
      .Field("colors", &E::colors)
      .Field("endAlpha", &E::endAlpha)
      .Field("shape", &E::shape)
      .Field("spin", &E::spin)
      .Field("stretch", &E::stretch)
      .Field("target", &E::target)
      .Call("Play", &E::Play)
      .Call("Stop", &E::Stop);
}

}  // namespace flipstick
