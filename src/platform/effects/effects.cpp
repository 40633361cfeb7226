/*
 * Puts the effects system into an engine, finds it again, and registers the effect components
 * under their type names.
 */
#include "platform/effects/effects.h"

#include "platform/content/component_types.h"
#include "platform/effects/camera_shake.h"
#include "platform/effects/count_up_text.h"
#include "platform/effects/particle_emitter.h"
#include "platform/effects/pointer_trail.h"
#include "platform/effects/widget_tween.h"
#include "platform/render/quality.h"
#include "platform/scene/engine.h"

namespace flipstick {

// Has to run before the effect components start: most of them disable themselves in OnStart when
// Of returns null, and nothing in them turns that back on.
Effects& Effects::Install(Engine& engine) { return *engine.AddSystem(std::make_unique<Effects>()); }
Effects* Effects::Of(Engine& engine) { return engine.system<Effects>(); }
float Effects::share() { return Quality::current().effectsShare; }

void RegisterEffectTypes(ComponentTypes& types) {
  types.Register<ParticleEmitter>("ParticleEmitter");
  types.Register<CameraShake>("CameraShake");
  types.Register<WidgetTween>("WidgetTween");
  types.Register<CountUpText>("CountUpText");
  types.Register<PointerTrail>("PointerTrail");
}

}  // namespace flipstick
