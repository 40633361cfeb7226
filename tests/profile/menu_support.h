#pragma once
// The shipped menu scene in a headless engine, with silent audio, a link recorder and helpers
// to reach the menu's widgets by path.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/audio/audio.h"
#include "platform/scene/engine.h"
#include "platform/ads/house_ads.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {

class MenuEngine {
 public:
  explicit MenuEngine(std::filesystem::path contentDir = ShippedContentDir()) {
    engine = std::make_unique<Engine>(EngineConfig{std::move(contentDir), Vec2(1080, 2340), nullptr});
    RegisterAllTypesForTests(engine->types());
    audio = &AudioSystem::Install(*engine, false);
    audio->recordPlays = true;
    Application::Install(*engine, AppConfig{}, [this](const std::string& url) {
      links.push_back(url);
      return true;
    });
    engine->clock().OverrideLocalTime(12 * 3600);
  }
  Preferences& prefs() { return engine->prefs(); }
  // Rewarded videos that load at once (before Load, so the ad manager finds them).
  void InstallVideos() {
    HouseAdCreative creative;
    creative.name = "test";
    creative.title = "TEST";
    creative.duration = 5.0f;
    HouseAdsProvider::Install(*engine, {0.0f, 0.0f}, {creative});
  }

  bool Load(const std::string& scene = "Menu") { return engine->LoadSceneNow(scene); }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine->RunFrame(dt);
  }

  // A missing object or component throws, which fails the test with the path.
  Object& At(const std::string& path) {
    Object* o = engine->Find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  template <class T> T& Get(const std::string& path) {
    T* c = At(path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  const std::string& TextAt(const std::string& path) { return Get<Text>(path).text; }
  bool Shown(const std::string& path) {
    Object* o = engine->Find(path);
    return o && o->activeInHierarchy();
  }
  void Click(const std::string& path) {
    Button& b = Get<Button>(path);
    ASSERT_TRUE(Shown(path) && b.interactable) << path << " cannot be pressed";
    b.Click();
  }
  // Clips played since the last call.
  std::vector<std::string> TakePlays() {
    std::vector<std::string> clips;
    for (const auto& p : audio->plays()) clips.push_back(p.clip);
    audio->ClearPlays();
    return clips;
  }
  void Swipe(Vec2 from, Vec2 to, int frames = 6) {
    Input& input = engine->input();
    input.QueuePointer(PointerPhase::Down, from);
    engine->RunFrame(1.0f / 60.0f);
    for (int i = 1; i < frames; ++i) {
      input.QueuePointer(PointerPhase::Move, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames - 1)));
      engine->RunFrame(1.0f / 60.0f);
    }
    input.QueuePointer(PointerPhase::Up, to);
    engine->RunFrame(1.0f / 60.0f);
  }

  std::unique_ptr<Engine> engine;
  AudioSystem* audio = nullptr;
  std::vector<std::string> links;
};

}  // namespace flipstick::testing
