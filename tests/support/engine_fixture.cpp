/*
 * Gives tests a real engine over a throwaway content folder, and access to component fields by
 * name. A test writes its build list, scenes and templates into content_ and calls StartEngine,
 * which has to come before Frames because it creates engine_. Read and Write look fields up in the
 * type table of the component's own engine. ModeOfScene derives a match mode from a scene name,
 * and ModeFields turns that into JSON text to paste into a scene.
 */
#include "support/engine_fixture.h"

#include "platform/content/component_types.h"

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
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  const auto file = path_ / relative;
  // An ofstream creates files but not folders, so scenes/ must exist before scenes/A.json is
  // opened.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

void EngineTest::WriteBuildList(std::initializer_list<std::string> scenes) {
  std::string list;
  // Scenes A and B give "A", "B". Names go in unescaped, so they must not contain quotes or
  // backslashes.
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
  // A second call destroys the earlier engine, and references to it or its components dangle.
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

namespace {
// Field reads and writes of plain values need no object paths.
class NoPaths : public RefResolver {
 public:
  explicit NoPaths(const ComponentTypes& types) : types_(types) {}
  Object* ResolveObject(std::string_view) override { return nullptr; }
  std::string TypeName(std::type_index type) const override { return types_.NameOf(type); }
  const TypeInfo* FindType(std::string_view name) const override { return types_.Find(name); }

 private:
  const ComponentTypes& types_;
};
}  // namespace

Json Read(const Component& component, std::string_view field) {
  const TypeInfo* type = component.engine().types().Of(component);
  const FieldInfo* info = type ? type->Field(field) : nullptr;
  // EXPECT rather than ASSERT, which cannot be used in a function returning a value; an unknown
  // field fails the test and yields null JSON.
  EXPECT_NE(info, nullptr) << field;
  return info ? info->encode(component) : Json();
}

void Write(Component& component, std::string_view field, const Json& value) {
  const TypeInfo* type = component.engine().types().Of(component);
  const FieldInfo* info = type ? type->Field(field) : nullptr;
  // ASSERT leaves only this function, so the calling test carries on after an unknown field.
  ASSERT_NE(info, nullptr) << field;
  NoPaths paths(component.engine().types());
  const auto error = info->decode(component, value, paths);
  EXPECT_FALSE(error.has_value()) << field << ": " << error.value_or("");
}

std::string ModeFields(const std::string& scene) {
  // Indexed by the numeric value of GameMode, so this order must follow the enum's.
  static const char* names[] = {"Racing", "Flipping", "Survival", "Destroy"};
  const MatchMode m = ModeOfScene(scene);
  return std::string(R"("mode": ")") + names[static_cast<int>(m.game)] + R"(", "online": )" + (m.online ? "true" : "false");
}

MatchMode ModeOfScene(const std::string& scene) {
  MatchMode m;
  m.online = scene.ends_with("Multiplayer");
  // Any other prefix keeps MatchMode's default game. Gameplay2Multiplayer gives Flipping with
  // online true.
  if (scene.starts_with("Gameplay2")) m.game = GameMode::Flipping;
  if (scene.starts_with("Gameplay3")) m.game = GameMode::Survival;
  if (scene.starts_with("Gameplay4")) m.game = GameMode::Destroy;
  return m;
}

}  // namespace flipstick::testing
