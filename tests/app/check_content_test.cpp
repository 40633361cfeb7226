// --check-content covers every file the game reads at start, not only scenes and templates:
// a bad setting or creative, which the game would only warn about and skip, is an error here.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/check_content.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// Builds small content folders in temporary directories, runs CheckAllContent on them and compares
// the reported errors and counts with what is expected. One test pins the wording and number of
// errors for settings and creatives, one shows that a folder without either passes, and one walks
// a table of broken folders. In the table a case starts from the same minimal valid content, and
// its function then replaces or adds files, so the fault it brings is the one to be reported.
// Expectations match the start or a part of a message, so its explanation can grow without
// breaking a test.
TEST(CheckContent, ListsBrokenSettingsAndCreativesWithTheirFileAndPointer) {
  TempDir content;
  content.Write("build.json", R"({"scenes": ["Start"]})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "Logo"}]})");
  // Two faults in one file, so the check must go on after the first: 120 is over the limit of 60,
  // and the list holds one string where 20 are expected.
  content.Write("config.json", R"({
    // comments are fine; a load delay of two minutes is not
    "ads": {"houseAds": {"loadDelay": 120}},
    "storeLinks": ["only one"]
  })");
  content.Write("ads/good.json", R"({"title": "GOOD GAME", "duration": 6})");
  // Again two faults, one of them nested, so its pointer must hold both keys: /colors/top.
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
  // The loop proves only that the expected lines are present; the equal count rules out extra
  // errors, such as one for good.json or for the comment inside config.json.
  EXPECT_EQ(check.errors.size(), expected.size()) << ::testing::PrintToString(check.errors);
  EXPECT_EQ(check.scenes, 1u);
  EXPECT_EQ(check.creatives, 1u) << "only the good creative would play";
}

// A build list and one scene without objects are enough: config.json and the ads folder may both
// be absent.
TEST(CheckContent, SettingsAndCreativesAreOptional) {
  TempDir content;
  content.Write("build.json", R"({"scenes": ["Start"]})");
  content.Write("scenes/Start.json", R"({"objects": []})");
  const ContentCheck check = CheckAllContent(content.path());
  EXPECT_TRUE(check.errors.empty()) << ::testing::PrintToString(check.errors);
  EXPECT_EQ(check.creatives, 0u);
}

// Objects `depth` levels deep, each the only child of the one above.
std::string NestedObjects(int depth) {
  // The leaf ends the chain, so the result has depth + 1 objects: a depth of 2 gives N holding N
  // holding Leaf. Loops instead of recursion keep a depth of 10000 off this test's own stack.
  std::string json;
  for (int i = 0; i < depth; ++i) json += R"({"name": "N", "children": [)";
  json += R"({"name": "Leaf"})";
  for (int i = 0; i < depth; ++i) json += "]}";
  return json;
}

// Content a designer or a modder might hand over that the game cannot start from (or that would
// crash it, grow without end, or read outside the content folder). Each must be an error here,
// found without crashing, and named by its file.
TEST(CheckContent, RejectsWhatTheGameCannotStartFrom) {
  struct Case {
    const char* name;
    // Runs after the minimal valid content is written, so it can overwrite build.json or
    // Start.json or add files beside them.
    std::function<void(const TempDir&)> make;
    const char* expected;  // part of one reported error
  };
  // Cases that need a real sound capture this by reference, so it must outlive the table.
  const std::string wav = [] {
    // A valid, silent WAV of a tenth of a second: 8 kHz, 8 bit, mono.
    std::string w = "RIFF";
    // WAV numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order: 8000 is 0x1F40 and is written as 40 1F 00 00.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xff); };
    auto u16 = [&](uint16_t v) { w += static_cast<char>(v & 0xff); w += static_cast<char>(v >> 8); };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, then 800 samples.
    u32(36 + 800); w += "WAVEfmt "; u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    // Eight-bit WAV samples are unsigned, so silence is the midpoint 0x80 and not 0.
    w += "data"; u32(800); w += std::string(800, '\x80');
    return w;
  }();
  const std::vector<Case> cases = {
      {"objects nested ten thousand deep",
       [](const TempDir& d) { d.Write("scenes/Start.json", R"({"objects": [)" + NestedObjects(10000) + "]}"); },
       "nested more than"},
      {"a template holding four copies of itself",
       [](const TempDir& d) {
         // The template contains itself, so expanding it has no end, and each level holds four
         // times the objects of the one above: level ten alone would have 4^10, over a million. A
         // limit on depth alone would come too late.
         d.Write("templates/Four.json", R"({"name": "Four", "children": [{"template": "Four"}, {"template": "Four"},
                                           {"template": "Four"}, {"template": "Four"}]})");
       },
       "objects in one scene or template"},
      {"a template file that is a folder",
       [](const TempDir& d) { std::filesystem::create_directories(d.path() / "templates" / "Hollow.json"); },
       "expected a file"},
      {"a template name that climbs out of the content folder",
       [](const TempDir& d) {
         d.Write("scenes/Start.json", R"({"objects": [{"template": "../../outside"}]})");
         // The file exists where the name leads, one level above the content folder, so the error
         // must come from the name and not from a missing file.
         d.Write("../outside.json", R"({"name": "Outside"})");
       },
       "inside content/templates"},
      {"a scene name that climbs out of the content folder",
       [](const TempDir& d) { d.Write("build.json", R"({"scenes": ["Start", "../scenes/Start"]})"); },
       "inside content/scenes"},
      {"an empty build list", [](const TempDir& d) { d.Write("build.json", R"({"scenes": []})"); }, "at least one scene"},
      {"a canvas with no reference resolution",
       [](const TempDir& d) {
         // Only the first number is 0, so both must be above it for the pair to pass.
         d.Write("scenes/Start.json", R"({"objects": [{"name": "Canvas", "components": [
                                           {"type": "Canvas", "referenceResolution": [0, 1920]}]}]})");
       },
       "above 0"},
      {"a float that overflows to infinity",
       [](const TempDir& d) { d.Write("scenes/Start.json", R"({"objects": [{"name": "Far", "position": [1e39, 0, 0]}]})"); },
       "float range"},
      {"a field number that overflows to infinity",
       [](const TempDir& d) {
         // 3.5e38 fits a double but exceeds the largest float, about 3.4028e38. Here it arrives
         // through a component field, not an object's position as in the case before.
         d.Write("scenes/Start.json", R"({"objects": [{"name": "Canvas", "components": [
                                           {"type": "Canvas", "matchWidthOrHeight": 3.5e38}]}]})");
       },
       "float range"},
      {"a clip in the sound list without its file",
       [&](const TempDir& d) {
         d.Write("sounds/sounds.json", R"({"clips": {"coin": [], "jump": []}})");
         d.Write("sounds/coin.wav", wav);
       },
       "expected jump.wav"},
      {"a sound list that is not JSON", [](const TempDir& d) { d.Write("sounds/sounds.json", "{clips"); }, "valid JSON"},
      {"a sound source whose clip is missing",
       [&](const TempDir& d) {
         d.Write("sounds/coin.wav", wav);
         // The first source has its clip and the second does not, so the pointer must carry index
         // 1. No scene uses this template, so templates must be checked on their own.
         d.Write("templates/Chime.json", R"({"name": "Chime", "components": [{"type": "AudioSource", "clip": "coin"},
                                           {"type": "AudioSource", "clip": "chime"}]})");
       },
       "templates/Chime.json: /components/1/clip: expected a clip in content/sounds"},
      {"an image whose picture is not a PNG",
       [](const TempDir& d) {
         // A file with the right name is present but starts with a GIF signature, so the check has
         // to look at the bytes.
         d.Write("pictures/logo.png", "GIF89a");
         d.Write("scenes/Start.json", R"({"objects": [{"name": "Logo", "components": [{"type": "Image", "picture": "logo"}]}]})");
       },
       "scenes/Start.json: /objects/0/components/0/picture: expected a picture in content/pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so files left by one cannot cause or hide an error in the next.
    TempDir root;
    const TempDir& content = root;
    content.Write("build.json", R"({"scenes": ["Start"]})");
    content.Write("scenes/Start.json", R"({"objects": [{"name": "Logo"}]})");
    c.make(content);
    const ContentCheck check = CheckAllContent(content.path());
    // One error with the fragment is enough; unlike in the first test, the number of errors is not
    // checked.
    EXPECT_TRUE(std::any_of(check.errors.begin(), check.errors.end(),
                            [&](const std::string& e) { return e.find(c.expected) != std::string::npos; }))
        << "expected an error with: " << c.expected << "\nin " << ::testing::PrintToString(check.errors);
  }
}

}  // namespace
}  // namespace flipstick::testing
