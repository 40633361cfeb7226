#include "throw/landing_bounce.h"

#include <algorithm>
#include <cmath>

#include "core/names.h"
#include "platform/content/component_types.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/contact_part.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
// The least upward a surface's normal points (its cosine with straight up) for a landing there
// to bounce: floors, platform tops and gentle ramps, not walls or the undersides of props.
constexpr float kFloorFacing = 0.5f;
}  // namespace

namespace {
// A sibling component kept by reference: looked up again once it is destroyed or elsewhere.
template <class T> T* Sibling(const Component& self, Ref<T>& kept) {
  T* found = kept.get();
  if (found && !found->destroying() && &found->object() == &self.object()) return found;
  found = self.GetComponent<T>();
  kept = found;
  return found;
}
}  // namespace

ThrowObject* LandingBounce::Thrown() { return Sibling(*this, thrown_); }
RigidBody* LandingBounce::Body() { return Sibling(*this, body_); }

void LandingBounce::OnContactBegin(const Contact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kMainObject)) return;
  ThrowObject* thrown = Thrown();
  RigidBody* body = Body();
  if (!thrown || !body || body->isKinematic() || !thrown->LandingAfterThrow()) return;
  touchedSurface_ = true;

  // The hardest the body came at the surface in the last few steps (its velocity against a
  // still surface); the normal points out of the surface toward the object.
  const Vec3 n = contact.normal;
  Vec3 v = -contact.relativeVelocity;
  for (const Vec3& earlier : recentVelocity_)
    if (Dot(earlier, n) < Dot(v, n)) v = earlier;
  const float into = -Dot(v, n);
  // Only what it lands on bounces it: walls and undersides just stop it.
  if (into < minImpactSpeed || n.y < kFloorFacing) return;
  const Vec3 along = v + n * into;
  const Vec3 surface = contact.otherBody ? contact.otherBody->velocity() : Vec3(0.0f);
  const float up = into * restitution;
  body->set_velocity(surface + along * keepAlong + n * up);
  // In the air it turns over onto its side, so it comes down lying and settles at once: the
  // turn that lays its long axis flat, spread over the time the bounce keeps it up.
  const Vec3 axis = transform().rotation() * Vec3(0.0f, 1.0f, 0.0f);
  const float toFlat = std::asin(std::clamp(std::abs(axis.y), 0.0f, 1.0f));
  const PhysicsSystem* physics = engine().system<PhysicsSystem>();
  const float gravity = physics ? -physics->gravity().y : 9.81f;
  const float airborne = gravity > 0.0f ? 2.0f * up / gravity : 0.0f;
  const float lean = axis.x * axis.y;  // the turn that lessens it lays the axis down
  const float way = lean != 0.0f ? (lean > 0.0f ? -1.0f : 1.0f) : (along.x >= 0.0f ? -1.0f : 1.0f);
  const float turn = std::min(spin, toFlat / std::max(airborne, 0.1f));
  body->set_angularVelocity(Vec3(0.0f, 0.0f, way * turn));
  recentVelocity_.fill(Vec3(0.0f));  // one impact, one bounce
  thrown->ShowLanding(contact.point, /*bounced=*/true);  // the hard touch is the landing a player sees
}

void LandingBounce::Settle() {
  ThrowObject* thrown = Thrown();
  RigidBody* body = Body();
  bool onStickingPart = false;
  for (const Ref<ContactPart>& part : thrown->contactParts())
    if (const ContactPart* p = part.get()) onStickingPart = onStickingPart || p->PointsDown();
  const Vec3 axis = transform().rotation() * Vec3(0.0f, 1.0f, 0.0f);
  const bool standing = std::abs(axis.y) > std::cos(Radians(35.0f));
  if (standing && !onStickingPart && !tippedOver_) {
    // Balanced on a wrong end: it is knocked over the way it leans (once: what still stands
    // after that stays as it is).
    const float lean = std::abs(axis.x) > 1e-3f ? axis.x * axis.y : 1.0f;
    const float side = lean > 0.0f ? -1.0f : 1.0f;
    body->set_velocity(Vec3(side * 1.0f, 1.5f, 0.0f));
    body->set_angularVelocity(Vec3(0.0f, 0.0f, -side * 4.0f));
    tippedOver_ = true;
    stillSeconds_ = 0.0f;
    return;
  }
  thrown->Land(transform().position());
}

void LandingBounce::OnPhysicsStep() {
  ThrowObject* thrown = Thrown();
  const RigidBody* body = Body();
  if (!thrown || !body || !thrown->LandingAfterThrow()) {
    touchedSurface_ = false;  // stuck (or spent): the next throw starts afresh
    tippedOver_ = false;
    stillSeconds_ = 0.0f;
    return;
  }
  recentVelocity_[nextVelocity_] = body->velocity();
  nextVelocity_ = (nextVelocity_ + 1) % recentVelocity_.size();
  const bool still = !body->isKinematic() && Length(body->velocity()) < settleSpeed &&
                     Length(body->angularVelocity()) < settleSpeed;
  stillSeconds_ = touchedSurface_ && still ? stillSeconds_ + engine().clock().physicsStep() : 0.0f;
  if (stillSeconds_ >= settleSeconds) Settle();
}

void LandingBounce::Describe(TypeBuilder<LandingBounce>& t) {
  t.Field("restitution", &LandingBounce::restitution)
      .Field("minImpactSpeed", &LandingBounce::minImpactSpeed)
      .Field("keepAlong", &LandingBounce::keepAlong)
      .Field("spin", &LandingBounce::spin)
      .Field("settleSpeed", &LandingBounce::settleSpeed)
      .Field("settleSeconds", &LandingBounce::settleSeconds)
      .Field("touchedSurface", &LandingBounce::touchedSurface_)
      .Field("tippedOver", &LandingBounce::tippedOver_)
      .Field("stillSeconds", &LandingBounce::stillSeconds_);
}

}  // namespace flipstick
