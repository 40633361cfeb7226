/*
 * Routes a component's calls to the engine through its object, so all but the enabled flag need
 * object_ set.
 */
#include "platform/scene/component.h"

#include "platform/scene/engine.h"

namespace flipstick {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

Engine& Component::engine() const { return object_->engine(); }

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // RunStarts drops disabled components from its queue, so one not yet started must be queued
  // again here.
  if (enabled && object_) engine().ComponentEnabled(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
  if (destroying_ || !object_->activeInHierarchy()) return {};  // dropped: nothing would run it
  // The handle marks the owner, by which deactivation or destruction stops the routine.
  return engine().routines().Start(std::move(routine), handle());
}

void Component::StopRoutine(RoutineId id) { engine().routines().Stop(id); }

void Component::StopAllRoutines() { engine().routines().StopAllOwnedBy(handle()); }

}  // namespace flipstick
