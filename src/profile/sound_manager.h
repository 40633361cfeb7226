#pragma once
// The one place that plays interface clicks and the jump and coin effects. Lives for the whole
// run: the first one is kept across scene loads, copies brought by later scenes remove
// themselves. Its own source's mute flag is the game's mute switch.
#include <string>

#include "core/instance.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class AudioSource;

class SoundManager : public Component, public SingleInstance<SoundManager> {
 public:
  std::string soundJump, soundCoin;     // effect templates, each with a source that plays on creation
  std::string clickRight, clickWrong;   // clip names

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override { ReleaseInstance(); }

  void PlayClickRight();
  void PlayClickWrong();
  void PlaySoundJump();
  void PlaySoundCoin();
  // Plays a source of the scene's own (an effect's sound) from its start, silent while the game
  // is muted; nothing for null.
  void PlaySource(AudioSource* source);
  void Mute();
  void Normal();
  bool muted() const;

  static void Describe(TypeBuilder<SoundManager>& t);

 private:
  void PlayEffect(const std::string& templateName);
  Ref<AudioSource> audioSource;
};

}  // namespace flipstick
