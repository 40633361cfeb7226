/*
 * Connects sound sources to interchangeable backends and keeps track of the voices in play. A
 * source asks the engine's AudioSystem to start or stop it and holds on to the voice id it gets;
 * without an AudioSystem those calls reach no backend. Once started, a voice is followed by
 * LateFrame, which advances the backend, drops voices that ended or lost their source, and passes
 * on gain changes. Clip lengths come from WAV headers, and the silent backend uses them to time
 * its voices.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <fstream>

#include "platform/content/content_library.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace flipstick {

// ---- sources -------------------------------------------------------------------------------

void AudioSource::Play() {
  if (AudioSystem* audio = AudioSystem::Of(engine())) audio->Start(*this);
}

void AudioSource::Stop() {
  if (AudioSystem* audio = AudioSystem::Of(engine())) audio->StopVoice(voice_);
  voice_ = -1;
}

bool AudioSource::isPlaying() const {
  const AudioSystem* audio = AudioSystem::Of(engine());
  return audio && audio->Playing(voice_);
}

void AudioSource::OnCreate() {
  if (AudioSystem* audio = AudioSystem::Of(engine())) audio->Prepare(*this);
}

void AudioSource::OnStart() {
  if (playOnAwake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Call("Play", &AudioSource::Play)
      .Call("Stop", &AudioSource::Stop);
}

void RegisterAudioTypes(ComponentTypes& types) { types.Register<AudioSource>("AudioSource"); }

// ---- the system ----------------------------------------------------------------------------

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
  // Gives live_ room for 64 voices before it has to allocate during play.
  live_.reserve(64);
}

AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Of(Engine& engine) { return engine.system<AudioSystem>(); }

AudioSystem& AudioSystem::Install(Engine& engine, bool device) {
  std::unique_ptr<AudioBackend> backend = device ? MakeMixerAudio() : nullptr;
  // Reached both when no device was asked for and when opening one failed, so the system always
  // gets a backend here.
  if (!backend) backend = MakeSilentAudio();
  return *engine.AddSystem(std::make_unique<AudioSystem>(engine, std::move(backend)));
}

float AudioSystem::GainOf(const AudioSource& source) const {
  if (source.mute) return 0.0f;
  // Each factor is clamped before the product, so a volume of 2 with a masterVolume of 0.5 gives
  // 0.5, not 1.
  return std::clamp(source.volume, 0.0f, 1.0f) * std::clamp(masterVolume, 0.0f, 1.0f);
}

const std::filesystem::path& AudioSystem::FileOf(const std::string& clip) {
  auto file = clipFiles_.find(clip);
  // The path is settled on the first request for a clip name. The returned reference stays valid
  // as more clips are added, because a std::map does not move its entries.
  if (file == clipFiles_.end()) file = clipFiles_.emplace(clip, ContentFile(engine_.content().dir() / "sounds", clip, ".wav")).first;
  return file->second;
}

void AudioSystem::Prepare(const AudioSource& source) {
  if (!source.clip.empty()) backend_->Prepare(source.clip, FileOf(source.clip));
}

void AudioSystem::Start(AudioSource& source) {
  // The old voice ends and its id is cleared before the empty-clip return, so a source without a
  // clip falls silent and holds no stale id.
  StopVoice(source.voice_);
  source.voice_ = -1;
  if (source.clip.empty()) return;
  source.voice_ = backend_->Start(source.clip, FileOf(source.clip), GainOf(source), source.loop);
  // Plays are recorded even when the backend returned -1, and with the source's own volume, before
  // clamping and masterVolume.
  if (recordPlays)
    plays_.push_back({source.clip, source.object().path(), source.volume, source.mute, engine_.clock().frameCount()});
  if (source.voice_ >= 0) live_.push_back({source.voice_, Ref<AudioSource>(&source)});
}

void AudioSystem::StopVoice(int voice) {
  if (voice < 0) return;
  backend_->Stop(voice);
  // Without this, LateFrame would still find the entry and handle a voice that has already been
  // stopped.
  std::erase_if(live_, [voice](const Live& l) { return l.voice == voice; });
}

float AudioSystem::MixerGain(const AudioSource& source) const {
  return Playing(source.voice_) ? backend_->MixerGain(source.voice_) : 0.0f;
}

float AudioSystem::ClipLength(const std::string& clip) {
  // The length is kept per clip, also the 0 of a missing file, so a file that appears later is not
  // noticed.
  auto it = lengths_.find(clip);
  if (it == lengths_.end())
    it = lengths_.emplace(clip, WavSeconds(ContentFile(engine_.content().dir() / "sounds", clip, ".wav"))).first;
  return it->second;
}

void AudioSystem::LateFrame() {
  // Advancing comes first, so a silent voice that runs out this frame is dropped in the same pass.
  backend_->Advance(engine_.clock().unscaledDelta());
  // Follow mute and volume changes, and end the voices of sources that are gone.
  for (size_t i = 0; i < live_.size();) {
    Live& l = live_[i];
    AudioSource* s = l.source.get();
    if (!s || !backend_->Playing(l.voice) || s->voice_ != l.voice) {
      // A voice the backend has already ended needs no Stop. One whose source is gone, or has
      // moved on to another voice, may still be sounding.
      if (!s || s->voice_ != l.voice) backend_->Stop(l.voice);
      // The last entry takes this slot and i does not advance, so that entry is checked next. The
      // order of live_ carries no meaning.
      live_[i] = live_.back();
      live_.pop_back();
      continue;
    }
    backend_->SetGain(l.voice, GainOf(*s));
    ++i;
  }
}

// ---- clips ---------------------------------------------------------------------------------

float WavSeconds(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char riff[12];
  if (!in.read(riff, 12) || std::string_view(riff, 4) != "RIFF" || std::string_view(riff + 8, 4) != "WAVE") return 0.0f;
  uint32_t byteRate = 0;
  // Walks the chunks, each with a four-letter id and a size, until the data chunk. A file that
  // ends first fails the header read and gives 0.
  for (;;) {
    char header[8];
    if (!in.read(header, 8)) return 0.0f;
    const auto u32 = [](const char* p) {
      // WAV numbers are little-endian, and joining the bytes by hand makes the host's byte order
      // irrelevant. The unsigned char casts keep a byte above 127 from turning negative and
      // spreading into the higher bits.
      return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) | static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
             static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    };
    const uint32_t size = u32(header + 4);
    const std::string_view id(header, 4);
    if (id == "fmt ") {
      char fmt[16];
      if (size < 16 || !in.read(fmt, 16)) return 0.0f;
      byteRate = u32(fmt + 8);
      // Sixteen bytes are already read, and chunks are padded to an even length: a size of 18
      // skips 2 more bytes, and 17 skips 1 plus the pad byte.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      // A data chunk that comes before any fmt chunk finds byteRate at 0 and gives 0 instead of
      // dividing by it. As an example, 88200 bytes at 44100 bytes a second last 2 seconds.
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0.0f;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
}

namespace {

// Silent voices that last as long as their clips, so headless runs see the same isPlaying.
class SilentAudio : public AudioBackend {
 public:
  bool audible() const override { return false; }
  void Prepare(const std::string& clip, const std::filesystem::path& file) override { Length(clip, file); }
  int Start(const std::string& clip, const std::filesystem::path& file, float gain, bool loop) override {
    const float length = Length(clip, file);
    if (length <= 0.0f) {
      Missing(clip);
      return -1;
    }
    voices_.push_back({next_, loop ? -1.0f : length, gain});
    // Ids count up and are not handed out again, so an id kept after its voice ended finds nothing
    // rather than a newer voice.
    return next_++;
  }
  void Stop(int voice) override {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
  }
  bool Playing(int voice) const override { return Find(voice) != nullptr; }
  void SetGain(int voice, float gain) override {
    // Find is const so that Playing and MixerGain can share it; the cast is allowed because this
    // method runs on a non-const object.
    if (Voice* v = const_cast<Voice*>(Find(voice))) v->gain = gain;
  }
  float MixerGain(int voice) const override {
    const Voice* v = Find(voice);
    return v ? v->gain : 0.0f;
  }
  void Advance(float seconds) override {
    if (paused_) return;
    // The max makes a finished voice land on exactly 0, which the equality test below relies on.
    // With 0.1 seconds left, a step of 0.25 gives 0; a plain subtraction would give -0.15, and a
    // negative value means looping.
    for (Voice& v : voices_)
      if (v.left >= 0.0f) v.left = std::max(0.0f, v.left - seconds);
    std::erase_if(voices_, [](const Voice& v) { return v.left == 0.0f; });
  }
  void Pause(bool paused) override { paused_ = paused; }

 private:
  struct Voice {
    int id;
    float left;  // seconds; negative: looping
    float gain;
  };
  // The clip's length, read from its file once.
  float Length(const std::string& clip, const std::filesystem::path& file) {
    auto it = lengths_.find(clip);
    if (it == lengths_.end()) it = lengths_.emplace(clip, WavSeconds(file)).first;
    return it->second;
  }
  const Voice* Find(int voice) const {
    for (const Voice& v : voices_)
      if (v.id == voice) return &v;
    return nullptr;
  }
  void Missing(const std::string& clip) {
    // The insert succeeds only the first time, so a clip is reported once however often it is
    // started. Only the keys of warned_ matter.
    if (warned_.insert({clip, 0.0f}).second) log::Warning("sound clip \"", clip, "\" is missing from content/sounds");
  }
  std::vector<Voice> voices_;
  std::map<std::string, float, std::less<>> lengths_;
  std::map<std::string, float, std::less<>> warned_;
  int next_ = 0;
  bool paused_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudio() { return std::make_unique<SilentAudio>(); }

}  // namespace flipstick
