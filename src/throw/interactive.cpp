#include "throw/interactive.h"

#include "core/names.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"
#include "throw/throw_rules.h"

namespace flipstick {

void Interactive::OnStart() {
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
  if (RigidBody* body = owner->rigidbody.get()) {
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  }

  // Racing and flipping objects go fully limp on their parts; in survival and destroy the solid
  // colliders keep the pinned object in the world.
  const bool solidToo = IsRacingOrFlippingScene(engine().activeScene().name());
  for (const Ref<Interactive>& part : owner->interactives)
    if (Interactive* p = part.get()) p->SetCollidersEnabled(false, solidToo);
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
