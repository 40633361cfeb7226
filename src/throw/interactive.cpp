#include "throw/interactive.h"

#include "core/names.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

// Taken on creation as well as before the first frame: a scene's first physics step can come
// before its objects' first frames, and a landing there must not be lost.
void Interactive::OnCreate() { TakeOwnParts(); }
void Interactive::OnStart() { TakeOwnParts(); }

void Interactive::TakeOwnParts() {
  boxCollider = GetComponent<BoxCollider>();
  if (BoxCollider* box = boxCollider.get()) box->set_isTrigger(true);
  if (Transform* parent = transform().parent()) throwObject = parent->object().GetComponent<ThrowObject>();
  if (MeshCollider* mesh = GetComponent<MeshCollider>()) {
    mesh->set_isTrigger(true);
    meshColliderTrigger = mesh;
  }
}

void Interactive::OnFrame() {
  // Whatever moved the part relative to the object is undone every frame.
  transform().set_localPosition(firstLocalPosition);
  transform().set_localEulerAngles(firstLocalRotation);
}

void Interactive::SetCollidersEnabled(bool enabled, bool solidToo) {
  if (BoxCollider* c = boxCollider.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderTrigger.get()) c->set_enabled(enabled);
  if (!solidToo) return;
  if (BoxCollider* c = boxColliderNotTrigger.get()) c->set_enabled(enabled);
  if (MeshCollider* c = meshColliderNotTrigger.get()) c->set_enabled(enabled);
}

void Interactive::OnTriggerEnter(const TriggerContact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kMainObject)) return;
  ThrowObject* owner = throwObject.get();
  if (!owner) return;

  owner->isStop = true;
  owner->positionStop = owner->transform().position();
  owner->transform().set_position(owner->positionStop);
  // Before the object's first frame its body is not taken yet (nor its parts listed: it
  // disarms them itself then).
  RigidBody* body = owner->rigidbody ? owner->rigidbody.get() : owner->GetComponent<RigidBody>();
  if (body) {
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  }
  owner->DisarmParts();
}

void Interactive::Describe(TypeBuilder<Interactive>& t) {
  t.Field("throwObject", &Interactive::throwObject)
      .Field("boxCollider", &Interactive::boxCollider)
      .Field("boxColliderNotTrigger", &Interactive::boxColliderNotTrigger)
      .Field("meshColliderTrigger", &Interactive::meshColliderTrigger)
      .Field("meshColliderNotTrigger", &Interactive::meshColliderNotTrigger)
      .Field("firstLocalPosition", &Interactive::firstLocalPosition)
      .Field("firstLocalRotation", &Interactive::firstLocalRotation);
}

}  // namespace flipstick
