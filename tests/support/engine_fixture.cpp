#include "support/engine_fixture.h"

#include <fstream>
#include <random>

#include "app/game_types.h"
#include "platform/content/content_library.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"

namespace flipstick::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("flipstick-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

void EngineTest::WriteBuildList(std::initializer_list<std::string> scenes) {
  std::string list;
  for (const auto& s : scenes) list += (list.empty() ? "\"" : ", \"") + s + "\"";
  content_.Write("build.json", "{\"scenes\": [" + list + "]}");
}

void EngineTest::WriteScene(const std::string& name, const std::string& json) {
  content_.Write("scenes/" + name + ".json", json);
}

void EngineTest::WriteTemplate(const std::string& name, const std::string& json) {
  content_.Write("templates/" + name + ".json", json);
}

Engine& EngineTest::StartEngine() {
  engine_ = std::make_unique<Engine>(EngineConfig{content_.path(), Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypesForTests(engine_->types());
  InstallPhysics(*engine_);
  return *engine_;
}

void EngineTest::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine_->RunFrame(dt);
}

void RegisterAllTypesForTests(ComponentTypes& types) { RegisterAllTypes(types); }

std::filesystem::path ShippedContentDir() { return std::filesystem::path(FLIPSTICK_SOURCE_DIR) / "content"; }

}  // namespace flipstick::testing
