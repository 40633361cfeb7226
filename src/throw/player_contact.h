#pragma once
// Which player object a contact or trigger entry came from. A player object's colliders may
// sit on its root or on its contact-part children, so the object that touched counts first and
// the object of the body it belongs to second, whichever is tagged "Player".
namespace flipstick {

class Object;
class RigidBody;
class ThrowObject;

Object* TouchingPlayerObject(Object* touched, RigidBody* body);
// Its ThrowObject, or null.
ThrowObject* TouchingPlayer(Object* touched, RigidBody* body);

}  // namespace flipstick
