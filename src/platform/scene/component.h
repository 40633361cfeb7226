#pragma once
// A behaviour attached to an object. The engine calls its steps; see engine.h for their order.
#include <cstdint>

#include "platform/scene/handle.h"
#include "platform/scene/routine.h"

namespace flipstick {

class Engine;
class Object;
class TemplatePool;
class Transform;
struct Contact;
struct TriggerContact;

class Component : public Tracked {
 public:
  Component() = default;
  virtual ~Component();

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;

  // A disabled component gets no per-frame or per-step calls; its routines keep running.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const;
  // Destroyed, and gone at the end of the frame: GetComponent no longer finds it.
  bool destroying() const { return destroying_; }

  template <class T> T* GetComponent() const;

  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Steps, called by the engine (never by game code):
  // on creation, when the object is first active in the hierarchy, after content fields are set;
  virtual void OnCreate() {}
  // on an instance the engine prepares ahead of play (Engine::PrepareInstances), which is never
  // created: work a first OnCreate of the template would do that play cannot change (a mesh
  // built, a clip loaded), done before play needs it;
  virtual void OnPrepare() {}
  // once before the first per-frame or per-step call;
  virtual void OnStart() {}
  // every frame and every physics step;
  virtual void OnFrame() { steps_ &= ~kFrameStep; }
  virtual void OnPhysicsStep() { steps_ &= ~kPhysicsStep; }
  // physics events, delivered after the physics step that found them;
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnTriggerEnter(const TriggerContact&) {}
  // application events;
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // and once when destroyed, if OnCreate ran.
  virtual void OnDestroy() {}

 private:
  friend class Object;
  friend class Engine;
  friend class TemplatePool;
  // The base OnFrame / OnPhysicsStep clear their bit, so the engine stops calling components
  // that do not override them after one call.
  static constexpr uint8_t kFrameStep = 1;
  static constexpr uint8_t kPhysicsStep = 2;

  Object* object_ = nullptr;
  uint64_t serial_ = 0;  // creation order: the order of every phase
  uint8_t steps_ = kFrameStep | kPhysicsStep;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroying_ = false;
};

}  // namespace flipstick

#include "platform/scene/object.h"

namespace flipstick {
template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
// Inline: the physics world asks it of every collider every step.
inline bool Component::isActiveAndEnabled() const { return enabled_ && !destroying_ && object_->activeInHierarchy(); }
}  // namespace flipstick
