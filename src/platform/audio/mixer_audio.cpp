// Playback through SDL_mixer: one mixer channel per voice.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/audio/audio.h"
#include "platform/log/log.h"

namespace flipstick {

namespace {

constexpr int kChannels = 32;

// Ties voice ids to mixer channels through owner_. A new voice overwrites the entry of the channel
// it takes, so the id it pushed out no longer finds a channel and stopping it cannot cut off the
// newcomer. SDL audio and the mixer must be open before the object is made, since its destructor
// closes both.
class MixerAudio : public AudioBackend {
 public:
  MixerAudio() : owner_(kChannels, -1) {}
  ~MixerAudio() override {
    // A playing channel reads from its chunk, so the channels are halted before the chunks are
    // freed, and the mixer closes only after that.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool audible() const override { return true; }

  void Prepare(const std::string& clip, const std::filesystem::path& file) override { Load(clip, file); }

  int Start(const std::string& clip, const std::filesystem::path& file, float gain, bool loop) override {
    Mix_Chunk* chunk = Load(clip, file);
    if (!chunk) return -1;
    // Volume first, so a muted voice is silent from its first sample.
    const int channel = Mix_GroupAvailable(-1);
    // When no channel is free, the one that has played longest gives way: with 32 voices sounding,
    // the next start cuts off the oldest.
    const int target = channel >= 0 ? channel : Mix_GroupOldest(-1);
    if (target < 0) return -1;
    Mix_HaltChannel(target);
    Mix_Volume(target, ToMixer(gain));
    if (Mix_PlayChannel(target, chunk, loop ? -1 : 0) < 0) return -1;
    const int voice = next_++;
    owner_[static_cast<size_t>(target)] = voice;
    return voice;
  }

  void Stop(int voice) override {
    if (const int c = Channel(voice); c >= 0) {
      Mix_HaltChannel(c);
      owner_[static_cast<size_t>(c)] = -1;
    }
  }
  bool Playing(int voice) const override {
    const int c = Channel(voice);
    // A clip that runs out leaves its id in owner_, so finding the channel is not enough and the
    // mixer is asked as well.
    return c >= 0 && Mix_Playing(c);
  }
  void SetGain(int voice, float gain) override {
    if (const int c = Channel(voice); c >= 0) Mix_Volume(c, ToMixer(gain));
  }
  float MixerGain(int voice) const override {
    const int c = Channel(voice);
    // A volume of -1 reads the current value without changing it. The mixer counts in 128 steps,
    // so a gain of 0.3 is stored as 38 and comes back as about 0.297.
    return c >= 0 ? static_cast<float>(Mix_Volume(c, -1)) / MIX_MAX_VOLUME : 0.0f;
  }
  void Pause(bool paused) override {
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
  }

 private:
  // The clip's samples, read from its file once; null when it does not load.
  Mix_Chunk* Load(const std::string& clip, const std::filesystem::path& file) {
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) {
      Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
      if (!chunk) log::Warning("sound clip \"", clip, "\" did not load: ", Mix_GetError());
      // A failed load is stored as null too, so the file is not tried again and the warning comes
      // once per clip.
      it = chunks_.emplace(clip, chunk).first;
    }
    return it->second;
  }
  static int ToMixer(float gain) { return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
  int Channel(int voice) const {
    if (voice < 0) return -1;
    for (size_t c = 0; c < owner_.size(); ++c)
      if (owner_[c] == voice) return static_cast<int>(c);
    return -1;
  }
  std::vector<int> owner_;  // voice on each channel, -1 when free
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  int next_ = 0;
};

}  // namespace

// Sound libraries print their own complaints on stderr when there is no device; the game says
// it once, in its own log line.
class QuietStderr {
 public:
  QuietStderr() {
#if defined(__unix__)
    // Text still buffered has to go out to the real stderr before descriptor 2 is switched.
    std::fflush(stderr);
    // Keeps a second handle on the real stderr for the destructor to put back. The switch affects
    // the whole process, so other threads are silenced as well while the object lives.
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
#endif
  }
  ~QuietStderr() {
#if defined(__unix__)
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
#endif
  }

 private:
  int saved_ = -1;
};

std::unique_ptr<AudioBackend> MakeMixerAudio() {
  // Ends as 0 when both opened, negative when SDL audio failed, and 1 when only the mixer failed;
  // in that last case SDL audio is already running and has to be shut down again.
  int opened = -1;
  {
    // Lives only in this inner block, so stderr is back before the log lines below are written.
    QuietStderr quiet;
    opened = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (opened == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) opened = 1;
  }
  if (opened < 0) {
    log::Info("no sound device (", SDL_GetError(), "): playing silent");
    return nullptr;
  }
  if (opened > 0) {
    log::Info("no sound device (", Mix_GetError(), "): playing silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The count has to equal the size of owner_, which Start indexes by channel number.
  Mix_AllocateChannels(kChannels);
  return std::make_unique<MixerAudio>();
}

}  // namespace flipstick
