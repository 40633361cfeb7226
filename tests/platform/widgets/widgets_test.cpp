/*
 * Checks widget layout through a small canvas scene, and the text limit of an input field on its
 * own. The layout tests change the screen size or the canvas settings, then read scale factors or
 * screen rectangles straight away without running a frame, so those results must follow the
 * current values. Each test gets its own fixture, so a changed canvas doesn't carry over to the
 * next.
 */
#include <gtest/gtest.h>

#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

class WidgetLayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"UI"});
    // Corner hangs from the top right of a parent that fills the canvas, so its offsets are
    // negative. Bar stretches between the side edges, where sizeDelta is added to the anchored
    // width: 1080 - 100 = 980, centred by its pivot at x = 50.
    WriteScene("UI", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "WidgetRect"}],
      "children": [
        {"name": "Full", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [{"name": "Corner", "components": [{"type": "WidgetRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
           "pivot": [1, 1], "anchoredPosition": [-20, -20], "sizeDelta": [200, 100]}]}]},
        {"name": "Bar", "components": [{"type": "WidgetRect", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
          "sizeDelta": [-100, 150]}]}]}]})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("UI"));
  }
  // The path must name an object that has a WidgetRect, as neither lookup is checked for null.
  ScreenRect RectOf(const char* path) { return engine_->Find(path)->GetComponent<WidgetRect>()->ScreenRectangle(); }
};

TEST_F(WidgetLayoutTest, AnchorsAndPivotsAtTwoAspectRatios) {
  struct Case { Vec2 screen; ScreenRect corner; ScreenRect bar; };
  // Matching width: scale = screen width / 1080.
  const Case cases[] = {
      {{1080, 2340}, {1080 - 20 - 200, 2340 - 20 - 100, 200, 100}, {50, 0, 980, 150}},
      {{540, 960}, {540 - 10 - 100, 960 - 10 - 50, 100, 50}, {25, 0, 490, 75}},
  };
  for (const auto& c : cases) {
    engine_->set_screenSize(c.screen);
    const ScreenRect corner = RectOf("Canvas/Full/Corner"), bar = RectOf("Canvas/Bar");
    EXPECT_NEAR(corner.x, c.corner.x, 1e-3f);
    EXPECT_NEAR(corner.y, c.corner.y, 1e-3f);
    EXPECT_NEAR(corner.width, c.corner.width, 1e-3f);
    EXPECT_NEAR(corner.height, c.corner.height, 1e-3f);
    EXPECT_NEAR(bar.x, c.bar.x, 1e-3f);
    EXPECT_NEAR(bar.width, c.bar.width, 1e-3f);
    EXPECT_NEAR(bar.height, c.bar.height, 1e-3f);
  }
}

TEST_F(WidgetLayoutTest, CanvasScaleBlendsWidthAndHeight) {
  Canvas* canvas = engine_->Find("Canvas")->GetComponent<Canvas>();
  engine_->set_screenSize({2160, 1920});  // twice the reference width, the same height
  canvas->matchWidthOrHeight = 0;
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
  canvas->matchWidthOrHeight = 1;
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
  canvas->matchWidthOrHeight = 0.5f;
  // The blend is geometric: 2^0.5 * 1^0.5 is about 1.414, where an arithmetic mean would give 1.5.
  EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(2.0f), 1e-5f);
}

TEST_F(WidgetLayoutTest, CanvasWithADesignScreenFitsItsLayoutInsideAnyShape) {
  Canvas* canvas = engine_->Find("Canvas")->GetComponent<Canvas>();
  canvas->matchWidthOrHeight = 0.5f;
  canvas->designScreen = {1080, 2340};
  // On the design screen the blend holds; elsewhere the canvas it gave (about 978 by 2120 units)
  // fits by the limiting side, so nothing drawn for the design screen leaves the real one.
  const float designScale = std::sqrt(2340.0f / 1920.0f);
  const Vec2 layout = Vec2(1080, 2340) / designScale;
  struct Case {
    Vec2 screen;
    float scale;
  };
  // At 1536x2048 the sides allow about 1.57 and 0.97, so height limits; at 1080x2520 width does.
  for (const Case& c : {Case{{1080, 2340}, designScale}, Case{{1536, 2048}, 2048 / layout.y},
                        Case{{720, 1280}, 1280 / layout.y}, Case{{1080, 2520}, 1080 / layout.x},
                        Case{{2160, 4680}, 2 * designScale}}) {
    engine_->set_screenSize(c.screen);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
    const Vec2 units = c.screen / canvas->ScaleFactor();
    // The limiting side only equals the layout, so the margin absorbs float rounding.
    EXPECT_GE(units.x, layout.x - 0.01f);
    EXPECT_GE(units.y, layout.y - 0.01f);
  }
}

TEST(InputFieldTest, TypingHonoursTheLimitInUtf16Units) {
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("\xC3\xA9t\xC3\xA9"), 3u);       // "été"
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);         // one emoji, a surrogate pair
  InputField field;
  field.characterLimit = 3;
  field.Type("abcdef");
  EXPECT_EQ(field.text, "abc");
  // Typing replaces the earlier text. The literal is split because "b" is a hex digit and would
  // join the escape before it.
  field.Type("a\xF0\x9F\x98\x80" "b");  // the emoji fits exactly; "b" does not
  EXPECT_EQ(field.text, "a\xF0\x9F\x98\x80");
  // A limit of zero cuts nothing, and spaces are kept as typed.
  field.characterLimit = 0;
  field.Type("   ");
  EXPECT_EQ(field.text, "   ");
}

}  // namespace
}  // namespace flipstick::testing
