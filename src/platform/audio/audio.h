#pragma once
// Sound: sources play clips from content/sounds/NAME.wav through the engine's AudioSystem.
// Headless runs (and machines without a sound device) keep the same state (what played,
// what is still playing, mute) with silent voices that last as long as their clips.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/component_types.h"
#include "platform/scene/component.h"
#include "platform/scene/system.h"

namespace flipstick {
class Engine;
}

namespace flipstick {

class AudioSystem;

class AudioSource : public Component {
 public:
  std::string clip;  // a name in content/sounds
  float volume = 1.0f;
  bool mute = false;  // a muted source still plays, silently, and keeps its place in the clip
  bool loop = false;
  bool playOnAwake = false;

  // From the start of the clip, cutting off what this source still plays.
  void Play();
  void Stop();
  bool isPlaying() const;

  // Has the clip loaded as the source is made (with its scene or template), not when it plays.
  void OnCreate() override;
  void OnPrepare() override { OnCreate(); }
  void OnStart() override;
  void OnDestroy() override;
  static void Describe(TypeBuilder<AudioSource>& t);

 private:
  friend class AudioSystem;
  int voice_ = -1;
};

// Where voices go: SDL_mixer, or silence that keeps time.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual bool audible() const = 0;
  // A voice id, or -1 when the clip cannot be played (missing file).
  virtual int Start(const std::string& clip, const std::filesystem::path& file, float gain, bool loop) = 0;
  // Reads what a first Start of the clip would (its samples, or its length), so that starting
  // it in play reads no file.
  virtual void Prepare(const std::string& clip, const std::filesystem::path& file) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool Playing(int voice) const = 0;
  virtual void SetGain(int voice, float gain) = 0;
  virtual void Advance(float /*seconds*/) {}
  virtual void Pause(bool /*paused*/) {}
  // The gain the mixer applies to a voice now, 0..1 (tests read it back).
  virtual float MixerGain(int voice) const = 0;
};

class AudioSystem : public EngineSystem {
 public:
  struct Play {
    std::string clip;
    std::string source;  // object path
    float volume;
    bool muted;
    long long frame;
  };

  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;
  // Opens the sound device when `device` (one log line and silence when there is none).
  static AudioSystem& Install(Engine& engine, bool device);
  static AudioSystem* Of(Engine& engine);

  bool audible() const { return backend_->audible(); }
  float masterVolume = 1.0f;
  // Everything started since the last ClearPlays, in order, while `recordPlays` is on (tests and
  // tools switch it on; the game does not keep a log that grows with every sound).
  bool recordPlays = false;
  const std::vector<Play>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }
  void PauseAll(bool paused) { backend_->Pause(paused); }
  // Seconds of a clip from its file header, 0 when it is missing.
  float ClipLength(const std::string& clip);
  float MixerGain(const AudioSource& source) const;
  AudioBackend& backend() { return *backend_; }

  void LateFrame() override;

 private:
  friend class AudioSource;
  void Prepare(const AudioSource& source);
  void Start(AudioSource& source);
  void StopVoice(int voice);
  const std::filesystem::path& FileOf(const std::string& clip);
  bool Playing(int voice) const { return voice >= 0 && backend_->Playing(voice); }
  float GainOf(const AudioSource& source) const;

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Play> plays_;
  // Each clip's file, found once: a sound started in play neither builds a path nor asks the disk.
  std::map<std::string, std::filesystem::path, std::less<>> clipFiles_;
  struct Live {
    int voice;
    Ref<AudioSource> source;
  };
  std::vector<Live> live_;
  std::map<std::string, float, std::less<>> lengths_;
};

std::unique_ptr<AudioBackend> MakeSilentAudio();
// Null (and one log line) when the device cannot be opened.
std::unique_ptr<AudioBackend> MakeMixerAudio();
// Reads the length of a PCM WAV file from its header; 0 when it is not one.
float WavSeconds(const std::filesystem::path& file);

void RegisterAudioTypes(ComponentTypes& types);

}  // namespace flipstick
