#include "throw/contact_part.h"

#include "core/names.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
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
  if (BoxCollider* c = boxCollider.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderTrigger.get()) c->set_enabled(enabled);
  if (!solidToo) return;
  if (BoxCollider* c = boxColliderNotTrigger.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderNotTrigger.get()) c->set_enabled(enabled);
}

void ContactPart::OnTriggerEnter(const TriggerContact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kMainObject)) return;
  ThrowObject* thrown = owner.get();
  if (!thrown) return;

  thrown->pinned = true;
  thrown->pinPosition = thrown->transform().position();
  thrown->transform().set_position(thrown->pinPosition);
  // Before the object's first frame its body is not taken yet (nor its parts listed: it
  // disarms them itself then).
  RigidBody* body = thrown->rigidbody ? thrown->rigidbody.get() : thrown->GetComponent<RigidBody>();
  if (body) {
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  }
  thrown->DisarmParts();
  thrown->ShowLanding(transform().position());
}

void ContactPart::Describe(TypeBuilder<ContactPart>& t) {
  t.Field("owner", &ContactPart::owner)
      .Field("boxCollider", &ContactPart::boxCollider)
      .Field("boxColliderNotTrigger", &ContactPart::boxColliderNotTrigger)
      .Field("meshColliderTrigger", &ContactPart::meshColliderTrigger)
      .Field("meshColliderNotTrigger", &ContactPart::meshColliderNotTrigger)
      .Field("firstLocalPosition", &ContactPart::firstLocalPosition)
      .Field("firstLocalRotation", &ContactPart::firstLocalRotation);
}

}  // namespace flipstick
