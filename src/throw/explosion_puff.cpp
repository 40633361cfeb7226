/*
 * Animates the object's children as an explosion. The start records each child's place, scale and
 * alpha and schedules the object's removal; every frame then computes the pose afresh from those
 * records and the age, so no error builds up.
 */
#include "throw/explosion_puff.h"
#include "platform/content/component_types.h"

#include <algorithm>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"

namespace flipstick {

void ExplosionPuff::OnStart() {
  for (Transform* child : transform().children()) {
    MeshRenderer* look = child->object().GetComponent<MeshRenderer>();
    pieces_.push_back({&child->object(), look, child->localPosition(), child->localScale(), look ? look->color.a : 1.0f});
  }
  engine().Destroy(&object(), lifetime);
}

void ExplosionPuff::OnFrame() {
  age_ += engine().clock().delta();
  // A lifetime of zero or less counts as finished, which avoids dividing by zero.
  const float t = lifetime > 0.0f ? std::clamp(age_ / lifetime, 0.0f, 1.0f) : 1.0f;
  // Fast at first, settling: the puff bursts and then hangs while it fades.
  const float out = 1.0f - (1.0f - t) * (1.0f - t);
  for (const Piece& piece : pieces_) {
    Object* o = piece.object.get();
    if (!o) continue;
    const float length = Length(piece.position);
    // A piece at the centre has no outward direction, so it goes straight up.
    const Vec3 direction = length > 1e-4f ? piece.position / length : Vec3(0.0f, 1.0f, 0.0f);
    // Halfway through, t is 0.5 and out 0.75: with a spread of 1.5 the piece is 1.125 units out,
    // at 1.45 * 0.75 = 1.0875 of its scale and half its alpha.
    o->transform().set_localPosition(piece.position + direction * (spread * out));
    o->transform().set_localScale(piece.scale * (1.0f + 0.6f * out) * (1.0f - t * t));
    if (MeshRenderer* look = piece.look.get()) look->color.a = piece.alpha * (1.0f - t);
  }
}

void ExplosionPuff::Describe(TypeBuilder<ExplosionPuff>& t) {
  t.Field("lifetime", &ExplosionPuff::lifetime).Field("spread", &ExplosionPuff::spread).KeepStorage(&ExplosionPuff::pieces_);
}

}  // namespace flipstick
