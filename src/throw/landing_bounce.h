#pragma once
// On a player object: a landing after a throw that misses the object's sticking parts (it comes
// down on its handle, its side, or tilted too far) bounces off the floor it lands on instead of
// freezing in whatever pose touched first, turning over onto its side in the air; once it has
// come to rest it lies there, stuck, ready for the next throw (standing on a wrong end it is
// tipped over first, so nothing balances on a handle). A contact part that meets the surface
// pointing down sticks as before, so a good landing never bounces.
#include <array>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class RigidBody;
class ThrowObject;

class LandingBounce : public Component {
 public:
  float restitution = 0.3f;      // share of the speed into the surface it bounces back with
  float minImpactSpeed = 4.0f;   // units per second into the surface below which it does not bounce
  float keepAlong = 0.35f;       // share of the speed along the surface it keeps
  float spin = 6.0f;             // the fastest it turns over in a bounce, radians per second
  float settleSpeed = 0.6f;      // below this (units or radians per second) it counts as still
  float settleSeconds = 0.15f;   // still this long after meeting a surface: it stays there

  void OnContactBegin(const Contact& contact) override;
  void OnPhysicsStep() override;
  static void Describe(TypeBuilder<LandingBounce>& t);

 private:
  // Comes to rest where it is: stuck, or tipped over first when it stands on a wrong end.
  void Settle();
  // The object's thrown-object and body components, found once (this runs every physics step)
  // and again only when one has gone.
  ThrowObject* Thrown();
  RigidBody* Body();

  Ref<ThrowObject> thrown_;
  Ref<RigidBody> body_;

  bool touchedSurface_ = false;  // met a landing surface since it last stuck
  bool tippedOver_ = false;      // knocked off a wrong end since it last stuck
  float stillSeconds_ = 0.0f;
  // The body's velocity before each of the last physics steps: a fast body is stopped at a wall
  // within the step it reaches it, so the contact that follows no longer shows how hard it hit.
  std::array<Vec3, 3> recentVelocity_{};
  size_t nextVelocity_ = 0;
};

}  // namespace flipstick
