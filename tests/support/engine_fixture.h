#pragma once
// A headless engine over a small content folder written by the test, with every game type.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/match_mode.h"
#include "platform/content/field_codec.h"
#include "platform/scene/engine.h"

namespace flipstick {
class ComponentTypes;
}

namespace flipstick::testing {

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  // Writes content/build.json listing `scenes` (each written with WriteScene beforehand or after).
  void WriteBuildList(std::initializer_list<std::string> scenes);
  void WriteScene(const std::string& name, const std::string& json);
  void WriteTemplate(const std::string& name, const std::string& json);
  // Creates the engine over what was written so far (types of the whole game registered).
  Engine& StartEngine();
  void Frames(int n, float dt = 1.0f / 60.0f);

  TempDir content_;
  std::unique_ptr<Engine> engine_;
};

// Every component type of the game, as the binary registers them.
void RegisterAllTypesForTests(ComponentTypes& types);

// A component's field through its field table, as content and automation see it: for play
// state the component keeps to itself.
Json Read(const Component& component, std::string_view field);
void Write(Component& component, std::string_view field, const Json& value);

// The mode a shipped gameplay scene name stands for (fixtures name their scenes after them).
MatchMode ModeOfScene(const std::string& scene);

// The match manager's mode fields for a scene of that name: "mode": "...", "online": ...
std::string ModeFields(const std::string& scene);

// The shipped content folder of the source tree.
std::filesystem::path ShippedContentDir();

}  // namespace flipstick::testing
