#include "throw/contact_part.h"

#include <cmath>

#include "core/names.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

// Taken on creation as well as before the first frame: a scene's first physics step can come
// before its objects' first frames, and a landing there must not be lost.
void ContactPart::OnCreate() { TakeOwnParts(); }
void ContactPart::OnStart() { TakeOwnParts(); }

void ContactPart::TakeOwnParts() {
  boxCollider = GetComponent<BoxCollider>();
  if (BoxCollider* box = boxCollider.get()) box->set_isTrigger(true);
  if (Transform* parent = transform().parent()) owner = parent->object().GetComponent<ThrowObject>();
  if (MeshCollider* mesh = GetComponent<MeshCollider>()) {
    mesh->set_isTrigger(true);
    meshColliderTrigger = mesh;
  }
}

void ContactPart::OnFrame() {
  // Whatever moved the part relative to the object is undone every frame.
  transform().set_localPosition(firstLocalPosition);
  transform().set_localEulerAngles(firstLocalRotation);
}

void ContactPart::SetCollidersEnabled(bool enabled, bool solidToo) {
  // Only the throw arms the parts; a landing disarms them.
  armedByThrow_ = enabled;
  if (BoxCollider* c = boxCollider.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderTrigger.get()) c->set_enabled(enabled);
  if (!solidToo) return;
  if (BoxCollider* c = boxColliderNotTrigger.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderNotTrigger.get()) c->set_enabled(enabled);
}

bool ContactPart::PointsDown() const {
  if (maxTilt >= 180.0f) return true;
  const Transform* parent = transform().parent();
  if (!parent) return true;
  const Vec3 out = transform().position() - parent->position();
  const float length = Length(out);
  if (length < 1e-4f) return true;  // a part at the centre has no direction
  const float cosTilt = -out.y / length;
  return cosTilt >= std::cos(Radians(std::max(maxTilt, 0.0f)));
}

void ContactPart::OnTriggerEnter(const TriggerContact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kMainObject)) return;
  ThrowObject* thrown = owner.get();
  if (!thrown || (armedByThrow_ && !PointsDown())) return;
  thrown->Land(transform().position());
}

void ContactPart::Describe(TypeBuilder<ContactPart>& t) {
  t.Field("owner", &ContactPart::owner)
      .Field("boxCollider", &ContactPart::boxCollider)
      .Field("boxColliderNotTrigger", &ContactPart::boxColliderNotTrigger)
      .Field("meshColliderTrigger", &ContactPart::meshColliderTrigger)
      .Field("meshColliderNotTrigger", &ContactPart::meshColliderNotTrigger)
      .Field("firstLocalPosition", &ContactPart::firstLocalPosition)
      .Field("firstLocalRotation", &ContactPart::firstLocalRotation)
      .Field("maxTilt", &ContactPart::maxTilt)
      .Field("armedByThrow", &ContactPart::armedByThrow_);
}

}  // namespace flipstick
