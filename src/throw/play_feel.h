#pragma once
// What a gameplay scene shows and plays as the local player's object moves: a whoosh as it is
// thrown, dust, a thud and a small camera kick as it lands, a streak, a "+1" and a chime on each
// completed flip, sparks, a crunch and a short shake on a destroy-mode hit. One per scene; every
// reference is optional and all of it is tuned in the scene. The effects run only where frames
// are drawn; the sounds play (or keep their state headless) either way.
#include "core/instance.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class AudioSource;
class CameraShake;
class ParticleEmitter;
class WidgetTween;

class PlayFeel : public Component, public SingleInstance<PlayFeel> {
 public:
  Ref<CameraShake> cameraShake;
  Ref<AudioSource> throwSound;
  Ref<ParticleEmitter> landingDust;
  Ref<AudioSource> landingSound;
  float landingKick = 0.12f;  // units the view dips on a landing
  Ref<ParticleEmitter> flipStreak;
  Ref<WidgetTween> flipLabel;  // a Float tween on a label anchored at the canvas's bottom-left
  Vec2 flipLabelOffset{110.0f, 90.0f};  // canvas units from the object, clear of it
  Ref<AudioSource> flipSound;
  Ref<ParticleEmitter> hitSparks;
  Ref<AudioSource> hitSound;
  float hitShake = 0.5f;  // trauma, 0..1

  void Thrown();
  void Landed(const Vec3& at);
  void Flipped(const Vec3& at);
  void TargetHit(const Vec3& at);

  void OnCreate() override { TakeInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
  static void Describe(TypeBuilder<PlayFeel>& t);

 private:
  void Play(const Ref<AudioSource>& sound);
  void ShowFlipLabel(const Vec3& at);
};

}  // namespace flipstick
