// Screen shapes: the menu drawn by the real binary on tall, short and wide portrait screens. Its
// buttons must stay on screen and off the pedestal the 3D view shows, and a popup must fit. Each
// case also writes a screenshot next to the test binary for a person to look at.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

struct Rect {
  float x0, y0, x1, y1;
  bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Inside(float width, float height) const { return x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "[" << r.x0 << ", " << r.y0 << " .. " << r.x1 << ", " << r.y1 << "]";
}

struct Screen {
  int width, height;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

class MenuLayout : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    const Screen s = GetParam();
    game_ = std::make_unique<AutomationClient>(std::vector<std::string>{
        "--offscreen", "--screen", s.name(), "--data-dir", data_.path().string(), "--seed", "3"});
    // A returning player: no name prompt, tutorial seen.
    for (const char* key : {"FirstPlayername", "FirstTutorial"}) Pref(key, "OK");
    Pref("NamePlayer", "QA");
    ASSERT_EQ(Send({{"op", "load"}, {"scene", "Menu"}})["ok"], true);
    Step(120);  // past the fade-in
  }
  void Pref(const std::string& key, const std::string& value) {
    ASSERT_EQ(Send({{"op", "set_pref"}, {"key", key}, {"type", "string"}, {"value", value}})["ok"], true);
  }
  Json Send(const Json& request) { return game_->Send(request); }
  void Step(int frames) { Send({{"op", "step"}, {"frames", frames}}); }
  void Screenshot(const std::string& what) {
    const std::string file = "layout_" + what + "_" + GetParam().name() + ".png";
    EXPECT_EQ(Send({{"op", "screenshot"}, {"path", file}})["ok"], true) << file;
  }
  // The screen rectangle of the image widget at `path`, or nothing when it is not shown.
  std::optional<Rect> Shown(const std::string& path) {
    const Json ui = Send({{"op", "ui"}});
    for (const auto& w : ui["widgets"])
      if (w["path"] == path && w["kind"] == "image") {
        const auto& r = w["rect"];
        const float x = r[0], y = r[1], width = r[2], height = r[3];
        return Rect{x, y, x + width, y + height};
      }
    return std::nullopt;
  }
  // The screen rectangle of the pedestal's rim through the menu camera: its top face (where the
  // object stands) or, with `withSide`, its whole body.
  Rect Pedestal(bool withSide) {
    constexpr float kRadius = 1.57f, kTop = 0.0f, kBottom = -0.4f;  // with the gold rim
    Json points = Json::array();
    for (int i = 0; i < 32; ++i) {
      const float a = static_cast<float>(i) * 6.2831853f / 32.0f;
      points.push_back({kRadius * std::cos(a), kTop, kRadius * std::sin(a)});
      if (withSide) points.push_back({kRadius * std::cos(a), kBottom, kRadius * std::sin(a)});
    }
    const Json reply = Send({{"op", "project"}, {"points", points}});
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& p : reply["points"]) {
      r.x0 = std::min(r.x0, p[0].get<float>()), r.x1 = std::max(r.x1, p[0].get<float>());
      r.y0 = std::min(r.y0, p[1].get<float>()), r.y1 = std::max(r.y1, p[1].get<float>());
    }
    return r;
  }

  TempDir data_;
  std::unique_ptr<AutomationClient> game_;
};

TEST_P(MenuLayout, ButtonsStayOnScreenAndOffThePedestal) {
  const Screen s = GetParam();
  Screenshot("Menu");
  const Rect body = Pedestal(true);
  Rect farHalf = Pedestal(false);  // the top face behind its centre, where the object stands
  farHalf.y0 = (farHalf.y0 + farHalf.y1) * 0.5f;
  ASSERT_TRUE(body.Inside(static_cast<float>(s.width), static_cast<float>(s.height))) << body;
  // The colour button is drawn on the pedestal's front, below the object; everything else stays
  // clear of the pedestal.
  struct Case {
    const char* path;
    const Rect& clearOf;
  };
  int checked = 0;
  for (const Case& c : {Case{"Canvas/ButtonColor", farHalf}, Case{"Canvas/ButtonTry", body}, Case{"Canvas/ButtonBuy", body},
                        Case{"Canvas/ButtonStart", body}, Case{"Canvas/ModeButton", body}, Case{"Canvas/MoreGames", body},
                        Case{"Canvas/ArrowLeft", body}, Case{"Canvas/ArrowRight", body}, Case{"Canvas/Profile", body},
                        Case{"Canvas/Coins", body}, Case{"Canvas/Settings", body}}) {
    const auto shown = Shown(c.path);
    if (!shown) continue;
    ++checked;
    EXPECT_TRUE(shown->Inside(static_cast<float>(s.width), static_cast<float>(s.height))) << c.path << " " << *shown;
    EXPECT_FALSE(shown->Overlaps(c.clearOf)) << c.path << " " << *shown << " covers the pedestal " << c.clearOf;
  }
  EXPECT_GE(checked, 8) << "the menu's buttons were not found";
  // The top bar's pieces keep clear of each other, with a visible gap.
  const auto profile = Shown("Canvas/Profile"), coins = Shown("Canvas/Coins"), settings = Shown("Canvas/Settings");
  ASSERT_TRUE(profile && coins && settings);
  for (const Rect& other : {*coins, *settings}) EXPECT_GE(other.x0 - profile->x1, 0.02f * static_cast<float>(s.width)) << other;
}

TEST_P(MenuLayout, MoreGamesFitsWithItsCloseButton) {
  const Screen s = GetParam();
  ASSERT_EQ(Send({{"op", "click"}, {"path", "Canvas/MoreGames"}})["ok"], true);
  Step(60);
  Screenshot("MoreGames");
  for (const char* path : {"Canvas/PanelMoreGames/Card", "Canvas/PanelMoreGames/Card/Close"}) {
    const auto shown = Shown(path);
    ASSERT_TRUE(shown) << path;
    EXPECT_TRUE(shown->Inside(static_cast<float>(s.width), static_cast<float>(s.height))) << path << " " << *shown;
  }
}

// A landscape window shows the game in a centred 3:4 frame: the game's screen (widgets, pointer,
// screenshots) is that frame.
TEST(LandscapeLayout, ALandscapeWindowShowsTheMenuInAPortraitFrame) {
  TempDir data;
  AutomationClient game({"--offscreen", "--screen", "1920x1080", "--data-dir", data.path().string()});
  for (const char* key : {"FirstPlayername", "FirstTutorial"})
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", key}, {"type", "string"}, {"value", "OK"}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Menu"}})["ok"], true);
  game.Send({{"op", "step"}, {"frames", 120}});
  const Json ui = game.Send({{"op", "ui"}});
  int found = 0;
  for (const auto& w : ui["widgets"]) {
    if (w["path"] != "Canvas/ModeButton" || w["kind"] != "image") continue;
    ++found;
    const float x = w["rect"][0], width = w["rect"][2];
    EXPECT_GE(x, 0.0f);
    EXPECT_LE(x + width, 810.0f);
    EXPECT_NEAR(x + width * 0.5f, 405.0f, 1.0f) << "centred in the frame";
  }
  EXPECT_EQ(found, 1);
  const std::string file = "layout_Menu_1920x1080.png";
  ASSERT_EQ(game.Send({{"op", "screenshot"}, {"path", file}})["ok"], true);
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), 24));
  const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  EXPECT_EQ(be32(16), 810);
  EXPECT_EQ(be32(20), 1080);
}

// 9:19.5 (the shape the layout was drawn on), 9:21, 9:16 and 3:4.
INSTANTIATE_TEST_SUITE_P(Shapes, MenuLayout,
                         ::testing::Values(Screen{1080, 2340}, Screen{1080, 2520}, Screen{720, 1280}, Screen{1536, 2048}),
                         [](const ::testing::TestParamInfo<Screen>& shape) { return shape.param.name(); });

}  // namespace
}  // namespace flipstick::testing
