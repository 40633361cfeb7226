// --check-content covers every file the game reads at start, not only scenes and templates:
// a bad setting or creative, which the game would only warn about and skip, is an error here.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/check_content.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

TEST(CheckContent, ListsBrokenSettingsAndCreativesWithTheirFileAndPointer) {
  TempDir content;
  content.Write("build.json", R"({"scenes": ["Start"]})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "Logo"}]})");
  content.Write("config.json", R"({
    // comments are fine; a load delay of two minutes is not
    "ads": {"houseAds": {"loadDelay": 120}},
    "storeLinks": ["only one"]
  })");
  content.Write("ads/good.json", R"({"title": "GOOD GAME", "duration": 6})");
  content.Write("ads/late.json", R"({"title": "LATE GAME", "duration": 30, "colors": {"top": "blue"}})");
  content.Write("ads/typo.json", R"({"title": "TYPO GAME", "duration": 6, "tagLine": "x"})");

  const ContentCheck check = CheckAllContent(content.path());
  const std::vector<std::string> expected = {
      "config.json: /ads/houseAds/loadDelay: expected a number from 0 to 60",
      "config.json: /storeLinks: expected an array of 20 non-empty strings",
      "ads/late.json: /duration: expected a number from 5 to 15",
      "ads/late.json: /colors/top: expected a colour",
      "ads/typo.json: /tagLine: unknown field",
  };
  // Each expected line starts one reported error (some go on to spell out the accepted forms).
  for (const auto& line : expected)
    EXPECT_TRUE(std::any_of(check.errors.begin(), check.errors.end(), [&](const std::string& e) { return e.rfind(line, 0) == 0; }))
        << "missing: " << line << "\nin " << ::testing::PrintToString(check.errors);
  EXPECT_EQ(check.errors.size(), expected.size()) << ::testing::PrintToString(check.errors);
  EXPECT_EQ(check.scenes, 1u);
  EXPECT_EQ(check.creatives, 1u) << "only the good creative would play";
}

TEST(CheckContent, SettingsAndCreativesAreOptional) {
  TempDir content;
  content.Write("build.json", R"({"scenes": ["Start"]})");
  content.Write("scenes/Start.json", R"({"objects": []})");
  const ContentCheck check = CheckAllContent(content.path());
  EXPECT_TRUE(check.errors.empty()) << ::testing::PrintToString(check.errors);
  EXPECT_EQ(check.creatives, 0u);
}

}  // namespace
}  // namespace flipstick::testing
