// Every JSON file the game reads is read one way: a broken file, a missing one and a wrong value
// are told as "file: /pointer: what was expected", whether it is content, the build settings
// or a rewarded-video creative.
#include <gtest/gtest.h>

#include "app/game_types.h"
#include "platform/ads/house_ads.h"
#include "platform/app/app_config.h"
#include "platform/content/component_types.h"
#include "platform/content/content_library.h"
#include "platform/content/json_file.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// Feeds broken or wrong JSON through the loaders and compares the error lines they leave behind.
// The first test points the scene, settings and creative loaders at the same unparsable text and
// gathers what they say in one list, so the order of the calls fixes the order of the lines. The
// second drives a JsonReader by hand over values already parsed, where each failed read adds an
// error and the reading goes on.
TEST(JsonFile, ContentSettingsAndCreativesReportABrokenFileAlike) {
  TempDir dir;
  dir.Write("build.json", R"({"scenes": ["Broken"]})");
  dir.Write("scenes/Broken.json", "{oops");
  dir.Write("config.json", "{oops");
  dir.Write("ads/broken.json", "{oops");

  ComponentTypes types;
  RegisterAllTypesForTests(types);
  ContentLibrary library(dir.path(), types);
  Engine engine(EngineConfig{dir.path(), Vec2(100, 100), nullptr});
  std::vector<ContentError> content;
  EXPECT_FALSE(library.BuildScene("Broken", engine.activeScene(), content));
  std::vector<std::string> lines;
  AppendLines(content, lines);
  AppConfig::Load(dir.path() / "config.json", lines);
  EXPECT_TRUE(LoadHouseAdCreatives(dir.path() / "ads", lines).empty());

  ASSERT_EQ(lines.size(), 3u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // parser's own words after the bracket are left open.
  for (const auto& [line, file] : {std::pair{lines[0], "scenes/Broken.json"}, std::pair{lines[1], "config.json"},
                                   std::pair{lines[2], "ads/broken.json"}})
    EXPECT_EQ(line.rfind(std::string(file) + ": /: expected valid JSON (", 0), 0u) << line;
}

TEST(JsonFile, AWrongValueNamesItsPointerAndLeavesTheTarget) {
  std::vector<ContentError> errors;
  JsonReader read("x.json", errors);
  // Only size is good here: 7 is above the limit of 5, the name is empty, the tint is no colour
  // and b is not an object.
  const Json j = Json::parse(R"({"a": {"speed": 7, "name": "", "tint": "nope", "size": [1, 2]}, "b": 3})");
  float speed = 1;
  std::string name = "keep";
  Vec4 tint{0.5f};
  Vec2 size{0};
  ASSERT_TRUE(read.Object(j, "", "a"));
  read.Number(j["a"], "/a", "speed", 0, 5, speed);
  read.Name(j["a"], "/a", "name", name);
  read.Color(j["a"], "/a", "tint", tint);
  read.Point(j["a"], "/a", "size", size);
  // This list holds only "a", so b is reported as unknown here and once more by the Object call
  // that follows.
  read.Known(j, "", {"a"});
  EXPECT_FALSE(read.Object(j, "", "b"));
  std::string missing;
  read.String(j, "", "title", missing, JsonReader::Need::Required);

  EXPECT_FALSE(read.ok());
  EXPECT_EQ(speed, 1);
  EXPECT_EQ(name, "keep");
  EXPECT_EQ(tint, Vec4(0.5f));
  EXPECT_EQ(size, Vec2(1, 2));
  std::vector<std::string> lines;
  AppendLines(errors, lines);
  const std::vector<std::string> expected = {
      "x.json: /a/speed: expected a number from 0 to 5", "x.json: /a/name: expected a non-empty string",
      "x.json: /b: unknown field", "x.json: /b: expected an object", "x.json: /title: expected a string (required)"};
  ASSERT_EQ(lines.size(), expected.size() + 1);  // and the colour's own message
  EXPECT_EQ(lines[0], expected[0]);
  EXPECT_EQ(lines[1], expected[1]);
  EXPECT_EQ(lines[2].rfind("x.json: /a/tint: expected", 0), 0u) << lines[2];
  // The colour's line sits at index 2, so later expectations shift by one: expected[2] is
  // lines[3], and expected[4] is lines[5].
  for (size_t i = 2; i < expected.size(); ++i) EXPECT_EQ(lines[i + 1], expected[i]);
}

}  // namespace
}  // namespace flipstick::testing
