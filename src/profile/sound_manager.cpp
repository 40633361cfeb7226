#include "profile/sound_manager.h"
#include "platform/content/component_types.h"

#include "platform/audio/audio.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
constexpr float kEffectLifetime = 1.5f;  // seconds an effect copy lives: longer than its sound
constexpr size_t kPreparedEffects = 3;   // copies of each effect kept at hand: more than overlap
}  // namespace

void SoundManager::OnCreate() {
  // The first manager of the run stays; a copy that a later scene brings removes itself.
  if (!ClaimInstance()) {
    engine().Destroy(&object());
    return;
  }
  engine().KeepAcrossLoads(object());
  // Taken now as well as before the first frame, so a click asked for in the frame the
  // manager appears is not lost.
  audioSource = GetComponent<AudioSource>();
}

void SoundManager::OnStart() { audioSource = GetComponent<AudioSource>(); }

void SoundManager::PlayClickRight() {
  if (AudioSource* source = audioSource.get()) {
    source->clip = clickRight;
    source->Play();  // from the start: a click still sounding is cut off
  }
}

void SoundManager::PlayClickWrong() {
  if (AudioSource* source = audioSource.get()) {
    source->clip = clickWrong;
    source->Play();
  }
}

void SoundManager::PlaySoundJump() { PlayEffect(soundJump); }
void SoundManager::PlaySoundCoin() { PlayEffect(soundCoin); }

void SoundManager::PlayEffect(const std::string& templateName) {
  if (templateName.empty()) return;
  engine().PrepareInstances(templateName, kPreparedEffects);  // again in every scene
  Object* copy = engine().Instantiate(templateName, Vec3(0.0f), kIdentityRotation);
  if (!copy) return;
  // The copy's source plays before its first frame, so muting it here keeps it silent.
  if (muted())
    if (AudioSource* source = copy->GetComponentInChildren<AudioSource>(true)) source->mute = true;
  engine().Destroy(copy, kEffectLifetime);
}

void SoundManager::PlaySource(AudioSource* source) {
  if (!source) return;
  source->mute = muted();
  source->Play();
}

void SoundManager::Mute() {
  if (AudioSource* source = audioSource.get()) source->mute = true;
}

void SoundManager::Normal() {
  if (AudioSource* source = audioSource.get()) source->mute = false;
}

bool SoundManager::muted() const {
  const AudioSource* source = audioSource.get();
  return source && source->mute;
}

void SoundManager::Describe(TypeBuilder<SoundManager>& t) {
  t.Field("soundJump", &SoundManager::soundJump)
      .Field("soundCoin", &SoundManager::soundCoin)
      .Field("clickRight", &SoundManager::clickRight)
      .Field("clickWrong", &SoundManager::clickWrong)
      .Call("PlayClickRight", &SoundManager::PlayClickRight)
      .Call("PlayClickWrong", &SoundManager::PlayClickWrong)
      .Call("Mute", &SoundManager::Mute)
      .Call("Normal", &SoundManager::Normal);
}

}  // namespace flipstick
