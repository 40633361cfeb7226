/*
 * Turns gameplay events into effects and sounds. Visual effects are looked up and checked for null
 * at the moment of use, so an empty reference skips just that effect and the rest still runs. The
 * flip label is the one effect that needs placing: its world point goes through the main camera
 * into canvas units before its tween starts.
 */
#include "throw/play_feel.h"

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/content/component_types.h"
#include "platform/effects/camera_shake.h"
#include "platform/effects/particle_emitter.h"
#include "platform/effects/widget_tween.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"

namespace flipstick {

void PlayFeel::Play(const Ref<AudioSource>& sound) {
  // With no sound manager the request is dropped.
  if (SoundManager* manager = SoundManager::Instance()) manager->PlaySource(sound.get());
}

void PlayFeel::Thrown() { Play(throwSound); }

void PlayFeel::Landed(const Vec3& at) {
  if (ParticleEmitter* dust = landingDust.get()) dust->PlayAt(at);
  if (CameraShake* shake = cameraShake.get()) shake->Kick(Vec3(0.0f, -landingKick, 0.0f));
  Play(landingSound);
}

void PlayFeel::Flipped(const Vec3& at) {
  if (ParticleEmitter* streak = flipStreak.get()) streak->PlayAt(at);
  ShowFlipLabel(at);
  Play(flipSound);
}

void PlayFeel::TargetHit(const Vec3& at) {
  if (ParticleEmitter* sparks = hitSparks.get()) sparks->PlayAt(at);
  if (CameraShake* shake = cameraShake.get()) shake->Shake(hitShake);
  Play(hitSound);
}

void PlayFeel::ShowFlipLabel(const Vec3& at) {
  WidgetTween* tween = flipLabel.get();
  const Camera* camera = Camera::main(engine());
  if (!tween || !camera) return;
  WidgetRect* rect = tween->GetComponent<WidgetRect>();
  const Canvas* canvas = rect ? rect->canvas() : nullptr;
  const Vec3 screen = camera->WorldToScreenPoint(at);
  // A point level with or behind the camera has no usable place on screen, so no label is shown.
  if (!canvas || screen.z <= 0.0f) return;
  // Beside the object, in canvas units from the canvas's bottom-left corner, kept on screen.
  const float scale = canvas->ScaleFactor();
  // Dividing by the scale turns screen size into canvas units: 1920 wide at scale 2 is 960.
  const Vec2 area = engine().screenSize() / scale;
  const Vec2 half = rect->size() * 0.5f;
  // For a label 40 high on a canvas 540 high the top limit is 540 - 20 - 60 = 460.
  const Vec2 high = area - half - Vec2(0.0f, rect->size().y * 1.5f);  // room to rise
  const Vec2 beside = Vec2(screen.x, screen.y) / scale + flipLabelOffset;
  // std::clamp needs its low bound not above its high one, so on a canvas too small for the label
  // the high bound is raised to half.
  rect->anchoredPosition = Vec2(std::clamp(beside.x, half.x, std::max(half.x, high.x)),
                                std::clamp(beside.y, half.y, std::max(half.y, high.y)));
  tween->Play();
}

void PlayFeel::Describe(TypeBuilder<PlayFeel>& t) {
  t.Field("cameraShake", &PlayFeel::cameraShake)
      .Field("throwSound", &PlayFeel::throwSound)
      .Field("landingDust", &PlayFeel::landingDust)
      .Field("landingSound", &PlayFeel::landingSound)
      .Field("landingKick", &PlayFeel::landingKick)
      .Field("flipStreak", &PlayFeel::flipStreak)
      .Field("flipLabel", &PlayFeel::flipLabel)
      .Field("flipLabelOffset", &PlayFeel::flipLabelOffset)
      .Field("flipSound", &PlayFeel::flipSound)
      .Field("hitSparks", &PlayFeel::hitSparks)
      .Field("hitSound", &PlayFeel::hitSound)
      .Field("hitShake", &PlayFeel::hitShake);
}

}  // namespace flipstick
