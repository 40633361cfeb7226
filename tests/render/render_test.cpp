// Offscreen rendering: frames drawn by the real renderer through SDL's offscreen driver, read
// back and checked at known pixels.
#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "platform/audio/audio.h"
#include "platform/effects/effects.h"
#include "platform/effects/particle_emitter.h"
#include "platform/mesh/mesh_data.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/post_process.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/widgets/widgets.h"
#include "platform/window/window.h"
#include "render/offscreen_test.h"
#include "support/engine_fixture.h"
#include "support/game_command.h"

namespace flipstick::testing {
namespace {

using Rgb = glm::ivec3;

// Start loads the scene and attaches a renderer, Draw runs one frame and copies its pixels, and At
// reads from that copy. A change to the scene is therefore visible to At only after the next Draw,
// and At needs at least one Draw before it.
class RenderTest : public OffscreenTest {
 protected:

  // Loads `json` as the scene "S" on a screen of `screen` pixels with a renderer.
  void Start(const std::string& json, Vec2 screen = {270, 480}) {
    WriteBuildList({"S"});
    WriteScene("S", json);
    StartEngine();
    engine_->set_screenSize(screen);
    ASSERT_TRUE(engine_->LoadSceneNow("S"));
    auto r = Renderer::Create(*engine_);
    ASSERT_NE(r, nullptr);
    renderer_ = engine_->AddSystem(std::move(r));
  }
  void Draw() {
    Frames(1);
    // ReadFrame also sets the width and height, which At needs to find a pixel, so the three
    // belong to the same frame.
    frame_ = renderer_->ReadFrame(width_, height_);
  }
  Rgb At(int x, int y) const {
    // Four bytes per pixel, rows counted up from the bottom. In a frame 270 wide, (135, 240)
    // starts at byte (240 * 270 + 135) * 4 = 259740. Both coordinates must lie inside the frame.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {frame_[i], frame_[i + 1], frame_[i + 2]};
  }
  Rgb At(Vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
  // The scene text gives an object a MeshRenderer but no mesh, so the box has to be set here
  // before the first Draw.
  void AddBox(const char* path, const Vec3& size) {
    engine_->Find(path)->GetComponent<MeshRenderer>()->SetMesh(MakeBox(size));
  }

  Renderer* renderer_ = nullptr;
  std::vector<unsigned char> frame_;
  int width_ = 0, height_ = 0;
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance) {
  // Each channel is judged alone, so a tolerance of 0 asks for the exact colour.
  const Rgb d = glm::abs(got - want);
  if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << "," << got.y << "," << got.z << ") want (" << want.x << ","
                                       << want.y << "," << want.z << ") within " << tolerance;
}

// A red box in front of a camera under a blue sky with a white horizon.
constexpr const char* kBoxScene = R"({
  "environment": {"clearColor": "#000000", "skyTop": "#0000FF", "skyHorizon": "#FFFFFF", "skyGround": "#FFFFFF"},
  "objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "color": "#FFFFFF", "intensity": 0.8}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "color": "#FF0000"}]}]})";

TEST_F(RenderTest, AKnownSceneHasItsColoursAtKnownPixels) {
  Start(kBoxScene);
  AddBox("Box", Vec3(2.0f));
  for (int level = 0; level < Quality::count(); ++level) {
    Quality::SetLevel(level);
    Draw();
    ASSERT_EQ(width_, 270);
    ASSERT_EQ(height_, 480);
    const Rgb center = At(135, 240);
    EXPECT_GT(center.x, 120) << Quality::current().name;
    EXPECT_LT(center.y, 40) << Quality::current().name;
    EXPECT_LT(center.z, 60) << Quality::current().name;
    // Straight ahead is the horizon; the top of the view looks 30 degrees up, towards the blue.
    EXPECT_TRUE(Near(At(5, 240), Rgb(255, 255, 255), 12)) << Quality::current().name;
    const Rgb top = At(135, 478);
    EXPECT_GT(top.z, 250);
    EXPECT_LT(top.x, 140);
  }
  // Without a camera the screen is the scene's clear colour.
  engine_->Destroy(engine_->Find("Camera"));
  // The environment is replaced without a scene load, so the renderer is told by hand that the
  // scene is unloading before it draws again with the new one.
  engine_->activeScene().set_environment(Json::parse(R"({"clearColor": "#336699"})"));
  renderer_->SceneUnloading(engine_->activeScene());
  Draw();
  EXPECT_TRUE(Near(At(10, 10), Rgb(0x33, 0x66, 0x99), 1));
}

TEST_F(RenderTest, ObjectsAppearWhereTheCameraProjectsThem) {
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [
    {"name": "Camera", "position": [1, 2, -8], "rotation": [10, -15, 0], "components": [{"type": "Camera"}]},
    {"name": "Marker", "components": [{"type": "MeshRenderer", "color": "#FFFFFF", "castShadows": false}]}]})",
        {240, 520});
  AddBox("Marker", Vec3(0.25f));
  Camera* camera = Camera::main(*engine_);
  // Spots across the view, placed in the world through the camera's own inverse mapping.
  const Vec3 spots[] = {{120, 260, 8}, {40, 60, 5}, {200, 470, 12}, {60, 400, 3}};
  for (const Vec3& spot : spots) {
    // Each spot is pixel x, pixel y and distance from the camera. Going to the world and back must
    // return the same three numbers, and the marker must be drawn at that pixel.
    const Vec3 p = camera->ScreenToWorldPoint(spot);
    engine_->Find("Marker")->transform().set_position(p);
    Draw();
    const Vec3 s = camera->WorldToScreenPoint(p);
    EXPECT_NEAR(glm::distance(s, spot), 0.0f, 1e-2f);
    EXPECT_GT(At(Vec2(s)).x, 60) << "marker at " << p.x << "," << p.y << "," << p.z << " not at " << s.x << "," << s.y;
    // Exact black 25 pixels to the right and below shows that the marker is centred there and not
    // just large. At the nearest spot, 3 units away, a 0.25 cube in a 60 degree view is about 38
    // pixels wide, so it reaches some 19 from its centre.
    EXPECT_TRUE(Near(At(Vec2(s) + Vec2(25, 0)), Rgb(0), 0));
    EXPECT_TRUE(Near(At(Vec2(s) - Vec2(0, 25)), Rgb(0), 0));
  }
}

// The sun straight down on a grey ground seen from above at a slant, and a box high over the
// ground: above the top of the view, so only its shadow is in the frame. Each pass leaves out
// what its own view cannot see, so an object off screen still casts; and a shadow map kept
// from an earlier frame must follow its casters the moment they move.
TEST_F(RenderTest, ShadowsFollowTheirCastersAlsoFromOffScreenAndAfterAStillFrame) {
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 6, -10], "rotation": [35, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "color": "#FFFFFF", "shadowStrength": 1}]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "MeshRenderer", "color": "#AAAAAA"}]},
    {"name": "Caster", "position": [0, 14, 0], "components": [{"type": "MeshRenderer", "color": "#FF0000"}]}]})");
  // One unit thick around y = -0.5, so its top face is at y = 0, where the brightness is sampled.
  AddBox("Ground", Vec3(40.0f, 1.0f, 40.0f));
  AddBox("Caster", Vec3(2.0f));
  const Camera* camera = Camera::main(*engine_);
  const Vec3 caster = engine_->Find("Caster")->transform().position();
  // The box is 2 high around y = 14, so its bottom is at 13. A viewport y above 1 there puts the
  // box above the top of the view.
  ASSERT_GT(camera->WorldToViewportPoint(caster - Vec3(0, 1, 0)).y, 1.0f) << "the caster's bottom is above the view";
  const auto brightness = [&](const Vec3& world) {
    const Rgb c = At(Vec2(camera->WorldToScreenPoint(world)));
    return c.x + c.y + c.z;
  };
  // The box is 2 wide, so its shadow covers x from -1 to 1 at first and from 1.5 to 3.5 after the
  // move. Each of the two points is in the shadow in one case and lit in the other, and must be
  // less than half as bright when shadowed.
  const Vec3 here(0, 0, 0), there(2.5f, 0, 0);
  Draw();
  const std::vector<unsigned char> first = frame_;
  EXPECT_LT(brightness(here) * 2, brightness(there)) << "the box off screen shadows the ground under it";
  // Nothing has changed since the last frame, so this one may use the kept shadow map, and its
  // bytes must match exactly.
  Draw();
  EXPECT_EQ(frame_, first) << "a still frame draws the same";

  engine_->Find("Caster")->transform().set_position(caster + there);
  Draw();
  EXPECT_LT(brightness(there) * 2, brightness(here)) << "the shadow moved with its caster";
  // A second frame without movement checks the map that was kept after the move, not the one drawn
  // during it.
  Draw();
  EXPECT_LT(brightness(there) * 2, brightness(here)) << "and stays there while it is still";

  engine_->Find("Caster")->transform().set_position(caster);
  Draw();
  EXPECT_EQ(frame_, first) << "back where it was, the frame is the first again";
  // Turning the sun moves every shadow, though no caster moved.
  engine_->Find("Sun")->transform().set_eulerAngles(Vec3(70, 0, 0));
  // Tilting the light 20 degrees from the vertical shifts a shadow cast from 14 units up by about
  // 14 * tan(20) = 5 units, so the frame must differ from the first.
  Draw();
  EXPECT_NE(frame_, first);
}

TEST_F(RenderTest, WidgetsDrawWhereTheirLayoutSaysAtTwoAspectRatios) {
  // A green rounded rectangle in the top-right corner and a red circle at the bottom centre.
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [{"name": "Canvas",
    "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      {"name": "Card", "components": [{"type": "WidgetRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
        "anchoredPosition": [-40, -40], "sizeDelta": [400, 200]},
        {"type": "Image", "color": "#00FF00", "shape": "RoundedRectangle", "cornerRadius": 60}]},
      {"name": "Dot", "components": [{"type": "WidgetRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
        "anchoredPosition": [0, 100], "sizeDelta": [300, 300]}, {"type": "Image", "color": "#FF0000", "shape": "Circle"}]}]}]})");
  for (const Vec2 screen : {Vec2(270, 480), Vec2(300, 650)}) {
    engine_->set_screenSize(screen);
    Draw();
    ASSERT_EQ(width_, static_cast<int>(screen.x));
    const ScreenRect card = engine_->Find("Canvas/Card")->GetComponent<WidgetRect>()->ScreenRectangle();
    const ScreenRect dot = engine_->Find("Canvas/Dot")->GetComponent<WidgetRect>()->ScreenRectangle();
    EXPECT_TRUE(Near(At(card.center()), Rgb(0, 255, 0), 2));
    // Halfway up the side the edge is straight: the radius of 60 takes the ends of the 200 unit
    // height and leaves 80 between them. That puts the limit within three pixels, green at 1
    // inside and black at 2 outside.
    EXPECT_TRUE(Near(At(Vec2(card.x + card.width - 1, card.y + card.height * 0.5f)), Rgb(0, 255, 0), 2)) << "edge inside";
    EXPECT_TRUE(Near(At(Vec2(card.x + card.width + 2, card.y + card.height * 0.5f)), Rgb(0), 0)) << "outside";
    EXPECT_TRUE(Near(At(Vec2(card.x + 1, card.y + card.height - 1)), Rgb(0), 0)) << "the rounded corner is cut";
    EXPECT_TRUE(Near(At(dot.center()), Rgb(255, 0, 0), 2));
    EXPECT_TRUE(Near(At(Vec2(dot.x + 2, dot.y + 2)), Rgb(0), 0)) << "a circle leaves its square's corners";
    EXPECT_TRUE(Near(At(Vec2(dot.center().x, dot.y + 3)), Rgb(255, 0, 0), 40)) << "but reaches its edges";
  }
}

// A canvas that follows its object (a player's name plate) draws over where the camera sees
// the object, moves with it, and draws nothing while the object is behind the camera.
TEST_F(RenderTest, ACanvasThatFollowsItsObjectDrawsOverIt) {
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Player", "rotation": [0, 0, 70], "children": [{"name": "Canvas", "components": [
      {"type": "Canvas", "followsObject": true}, {"type": "WidgetRect"}], "children": [
      {"name": "Plate", "components": [{"type": "WidgetRect", "anchoredPosition": [0, 120], "sizeDelta": [200, 80]},
        {"type": "Image", "color": "#00FF00"}]}]}]}]})");
  const Camera* camera = Camera::main(*engine_);
  Object* player = engine_->Find("Player");
  const float scale = engine_->Find("Player/Canvas")->GetComponent<Canvas>()->ScaleFactor();
  for (const Vec3 at : {Vec3(0, 0, 0), Vec3(-3, -4, 2), Vec3(2.5f, 3, -1)}) {
    player->transform().set_position(at);
    Draw();
    const Vec3 seen = camera->WorldToScreenPoint(at);
    const Vec2 plate = Vec2(seen) + Vec2(0, 120 * scale);  // above the object, however it turns
    const ScreenRect rect = engine_->Find("Player/Canvas/Plate")->GetComponent<WidgetRect>()->ScreenRectangle();
    EXPECT_NEAR(rect.center().x, plate.x, 0.01f);
    EXPECT_NEAR(rect.center().y, plate.y, 0.01f);
    EXPECT_TRUE(Near(At(plate), Rgb(0, 255, 0), 2)) << at.x << "," << at.y;
    // The player has no mesh, and the plate's lower edge is 120 - 40 = 80 units above it, so its
    // own point shows the bare background.
    EXPECT_TRUE(Near(At(Vec2(seen)), Rgb(0), 0)) << "the object itself stays clear";
  }
  // Projection alone would also give a screen point for an object behind the camera, mirrored, so
  // a plate could appear there. The whole screen is sampled because it could be anywhere.
  player->transform().set_position(Vec3(0, 0, -20));  // behind the camera
  Draw();
  for (int y = 0; y < height_; y += 4)
    for (int x = 0; x < width_; x += 4) ASSERT_TRUE(Near(At(x, y), Rgb(0), 0)) << x << "," << y;
}

TEST_F(RenderTest, FilledBarsKeepTheirRoundEndCirclesShowTheirPictureAndPressDarkensOnlyTheButton) {
  // A 4x4 green picture for the circle to show.
  const std::vector<unsigned char> green(4 * 4 * 4, 0);
  std::vector<unsigned char> pixels = green;
  // Four bytes per pixel: the second is green and the fourth alpha, so each pixel becomes opaque
  // green. The row length passed to the writer is 4 pixels * 4 bytes = 16.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 1] = pixels[i + 3] = 255;
  std::filesystem::create_directories(content_.path() / "pictures");
  ASSERT_TRUE(stbi_write_png((content_.path() / "pictures" / "green.png").string().c_str(), 4, 4, 4, pixels.data(), 16));
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [{"name": "Canvas",
    "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "WidgetRect"}], "children": [
      {"name": "Bar", "components": [{"type": "WidgetRect", "anchoredPosition": [0, 600], "sizeDelta": [800, 160]},
        {"type": "Image", "color": "#FF0000", "shape": "RoundedRectangle", "cornerRadius": 80, "fillAmount": 0.5}]},
      {"name": "Dot", "components": [{"type": "WidgetRect", "anchoredPosition": [0, 200], "sizeDelta": [300, 300]},
        {"type": "Image", "color": "#FFFFFF", "shape": "Circle", "picture": "green"}]},
      {"name": "Button", "components": [{"type": "WidgetRect", "anchoredPosition": [0, -400], "sizeDelta": [600, 300]},
        {"type": "Image", "color": "#FFFFFF"}, {"type": "Button"}], "children": [
        {"name": "Label", "components": [{"type": "WidgetRect", "sizeDelta": [200, 100]}, {"type": "Image", "color": "#0000FF"}]}]}]}]})",
        {540, 960});
  Draw();
  const ScreenRect bar = engine_->Find("Canvas/Bar")->GetComponent<WidgetRect>()->ScreenRectangle();
  const float end = bar.x + bar.width * 0.5f;  // where the half-filled bar stops
  const float top = bar.y + bar.height;
  EXPECT_TRUE(Near(At(Vec2(end - 3, bar.y + bar.height * 0.5f)), Rgb(255, 0, 0), 40)) << "filled up to its end";
  // The radius of 80 is half the bar's height, so the end is a half circle and the point near its
  // top corner stays dark, while the one at mid-height is filled.
  EXPECT_TRUE(Near(At(Vec2(end - 3, top - 3)), Rgb(0), 10)) << "the filled end is rounded, not cut square";
  EXPECT_TRUE(Near(At(Vec2(end + 6, bar.y + bar.height * 0.5f)), Rgb(0), 0)) << "nothing past the fill";

  const ScreenRect dot = engine_->Find("Canvas/Dot")->GetComponent<WidgetRect>()->ScreenRectangle();
  EXPECT_TRUE(Near(At(dot.center()), Rgb(0, 255, 0), 4)) << "the circle shows its picture";
  EXPECT_TRUE(Near(At(Vec2(dot.x + 3, dot.y + 3)), Rgb(0), 0)) << "masked by the circle";

  const ScreenRect button = engine_->Find("Canvas/Button")->GetComponent<WidgetRect>()->ScreenRectangle();
  engine_->Find("Canvas/Button")->GetComponent<Button>()->set_pressed(true);
  Draw();
  // Must land on the button but off its label, which takes the middle third of the width. The two
  // limits below ask for white that is dimmed but not dark.
  const Rgb background = At(Vec2(button.center().x - 100, button.center().y));
  EXPECT_LT(background.x, 230) << "the pressed button darkens";
  EXPECT_GT(background.x, 150);
  EXPECT_TRUE(Near(At(button.center()), Rgb(0, 0, 255), 2)) << "its label keeps its colour";
}

TEST_F(RenderTest, TextDrawsInsideItsRectangleAndFollowsItsAlignment) {
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [{"name": "Canvas",
    "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "WidgetRect"}], "children": [
      {"name": "Label", "components": [{"type": "WidgetRect", "anchoredPosition": [0, 200], "sizeDelta": [700, 400]},
        {"type": "Text", "text": "Stick the landing", "fontSize": 90, "color": "#FFFFFF", "alignment": "UpperLeft", "shadow": false}]}]}]})",
        {540, 960});
  Text* text = engine_->Find("Canvas/Label")->GetComponent<Text>();
  const ScreenRect r = engine_->Find("Canvas/Label")->GetComponent<WidgetRect>()->ScreenRectangle();
  struct Case {
    TextAlignment alignment;
    bool nearLeft, nearTop;
  };
  const Case cases[] = {{TextAlignment::UpperLeft, true, true}, {TextAlignment::LowerRight, false, false}};
  for (const Case& c : cases) {
    text->alignment = c.alignment;
    Draw();
    // The bounds start inside out so that the first lit pixel sets all four. They mean nothing
    // while no pixel is lit, which is why the count is asserted before they are used.
    float minX = 1e9f, maxX = -1, minY = 1e9f, maxY = -1;
    int lit = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y).x > 100) {
          ++lit;
          minX = std::min(minX, float(x)), maxX = std::max(maxX, float(x));
          minY = std::min(minY, float(y)), maxY = std::max(maxY, float(y));
        }
    ASSERT_GT(lit, 500) << "the text drew";
    EXPECT_GE(minX, r.x - 1);
    EXPECT_LE(maxX, r.x + r.width + 1);
    EXPECT_GE(minY, r.y - 1);
    EXPECT_LE(maxY, r.y + r.height + 1);
    EXPECT_GT(maxY - minY, 60.0f) << "wrapped onto two lines";
    // Compared for equality, so each case also checks the opposite: with LowerRight the text must
    // not begin within 20 pixels of the left edge.
    EXPECT_EQ(minX < r.x + 20, c.nearLeft);
    EXPECT_EQ(maxY > r.y + r.height - 30, c.nearTop);
  }
}

TEST_F(RenderTest, ShadowedTextHasASoftShadowBelowRightAndPlainTextNone) {
  // White text on white: only the shadow can show.
  Start(R"({"environment": {"clearColor": "#FFFFFF"}, "objects": [{"name": "Canvas",
    "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "WidgetRect"}], "children": [
      {"name": "Label", "components": [{"type": "WidgetRect", "sizeDelta": [500, 300]},
        {"type": "Text", "text": "O", "fontSize": 200, "color": "#FFFFFF", "alignment": "MiddleCenter", "shadow": true}]}]}]})",
        {540, 960});
  Text* text = engine_->Find("Canvas/Label")->GetComponent<Text>();
  for (const bool shadow : {true, false}) {
    SCOPED_TRACE(shadow ? "shadowed" : "plain");
    text->shadow = shadow;
    Draw();
    int darkened = 0, soft = 0, darkest = 255;
    int minX = width_, maxX = -1, minY = height_, maxY = -1;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int v = At(x, y).x;
        // On a white screen with white text, anything at 250 or below can only be shadow.
        if (v > 250) continue;
        ++darkened;
        soft += v > 170;
        darkest = std::min(darkest, v);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    if (!shadow) {
      EXPECT_EQ(darkened, 0);
      continue;
    }
    // Enough pixels must be dark before the darkest one says anything. At 45 % black over white it
    // should be 255 * 0.55 = 140.
    ASSERT_GT(darkened, 300);
    // Black at 45 %: never darker than that, and fading out over a band of lighter greys.
    EXPECT_NEAR(darkest, 140, 12);
    EXPECT_GT(soft, darkened / 5);
    // Blurred, not just anti-aliased: under the glyph's middle it takes pixels to reach full shade.
    int fadeStart = -1, fullShade = -1;
    // Goes up the middle column from the bottom of the screen, so the first pixel below white is
    // the shadow's lower rim. It stops at the first one within 10 of the darkest; the distance
    // between the two is the width of the blur.
    for (int y = 0; y < height_ / 2 && fullShade < 0; ++y) {
      const int v = At(width_ / 2, y).x;
      if (fadeStart < 0 && v <= 250) fadeStart = y;
      if (v <= darkest + 10) fullShade = y;
    }
    ASSERT_GE(fadeStart, 0);
    ASSERT_GE(fullShade, 0);
    EXPECT_GE(fullShade - fadeStart, 3);
    // Shifted right and down (rows count up from the bottom) of the glyph, which is centred.
    EXPECT_GT(maxX - width_ / 2, width_ / 2 - minX);
    EXPECT_GT(height_ / 2 - minY, maxY - height_ / 2);
    // A round glyph's shadow is round: its quad leaves no box, so the bounding corners are clear.
    for (const auto& [x, y] : {std::pair{minX, minY}, {maxX, minY}, {minX, maxY}, {maxX, maxY}})
      EXPECT_GT(At(x, y).x, 245) << x << "," << y;
  }
}

TEST_F(RenderTest, EachPostEffectChangesThePixelsItShould) {
  Start(std::string(R"({"environment": {"clearColor": "#000000", "skyTop": "#4080C0", "skyHorizon": "#4080C0"}, "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}, {"type": "PostProcessProfile"}]},
    {"name": "Sun", "rotation": [0, 0, 0], "components": [{"type": "Light", "shadows": false, "intensity": 3}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "color": "#FFFFFF"}]}]})"));
  AddBox("Box", Vec3(2.0f));
  auto* profile = engine_->Find("Camera")->GetComponent<PostProcessProfile>();
  Draw();
  // The frame with the effects off. Each case is measured against it and must come back to it byte
  // for byte, so one effect cannot leak into the next.
  const std::vector<unsigned char> plain = frame_;
  auto brightness = [](Rgb c) { return c.x + c.y + c.z; };
  // The box's front face is 9 units away, where one unit is about 46 pixels, so its edge is near x
  // = 135 + 46 = 181. The point at 205 is in the sky beside it, close enough for its glow.
  const Vec2 center{135, 240}, corner{3, 3}, nearBox{135 + 70, 240}, sky{135, 440};
  ASSERT_GT(brightness(At(center)), 700) << "a bright box";

  struct Case {
    const char* effect;
    std::function<void(bool)> set;
    std::function<void()> check;
  };
  const Rgb skyColor = At(sky);
  const Rgb cornerColor = At(corner);
  const Rgb nearBoxColor = At(nearBox);
  const Case cases[] = {
      {"vignette", [&](bool on) { profile->vignette.active = on; },
       [&] {
         EXPECT_LT(brightness(At(corner)), brightness(cornerColor) - 40) << "corners darken";
         EXPECT_TRUE(Near(At(center), Rgb(At(center)), 0));
       }},
      {"colour grading", [&](bool on) {
         profile->colorGrading.active = on;
         // Set on both calls and never put back, so the restored frame also shows that the value
         // has no effect while the grading is inactive.
         profile->colorGrading.saturation = 0.0f;
       },
       [&] {
         const Rgb s = At(sky);
         EXPECT_LE(std::abs(s.x - s.z), 3) << "the blue sky turns grey";
         EXPECT_GT(std::abs(skyColor.x - skyColor.z), 100);
       }},
      {"bloom", [&](bool on) {
         profile->bloom.active = on;
         profile->bloom.threshold = 0.7f;
       },
       [&] { EXPECT_GT(brightness(At(nearBox)), brightness(nearBoxColor) + 15) << "light spills around the box"; }},
      {"depth of field", [&](bool on) {
         profile->depthOfField.active = on;
         // Sharpness is set at 1 unit with a range of 0.5, so the box, about 9 units away, is well
         // out of focus.
         profile->depthOfField.focusDistance = 1.0f;
         profile->depthOfField.focusRange = 0.5f;
       },
       [&] {
         // The box's edge blurs into the sky: just outside it gets brighter.
         int changed = 0;
         // Counts pixels in row 240 whose brightness differs from the plain frame, in either
         // direction. The stretch from 150 to 199 holds the box's right edge near 181, where a
         // blur has a contrast to work on.
         for (int x = 150; x < 200; ++x) changed += brightness(At(x, 240)) != brightness(Rgb(plain[(240 * 270 + x) * 4], plain[(240 * 270 + x) * 4 + 1], plain[(240 * 270 + x) * 4 + 2]));
         EXPECT_GT(changed, 5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    c.set(true);
    Draw();
    c.check();
    c.set(false);
    Draw();
    EXPECT_EQ(frame_, plain) << "switching it off restores the frame";
  }
  // Low quality levels skip post-processing altogether.
  profile->vignette.active = true;
  // With the vignette drawn, the corner lost more than 40 in brightness; here it must stay within
  // 3 per channel of the plain colour although the effect is still active.
  Quality::SetLevel(0);
  Draw();
  EXPECT_TRUE(Near(At(corner), cornerColor, 3));
}

TEST_F(RenderTest, ABurstDrawsWhereItsParticlesAreInTheWorldAndOnACard) {
  // A still green square in the world, and a still red disc at a widget's centre.
  Start(R"({"environment": {"clearColor": "#000000"}, "objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Spark", "position": [1.5, -2, 0], "components": [{"type": "ParticleEmitter", "burst": 1, "speed": [0, 0],
      "lifetime": [10, 10], "size": [1, 1], "colors": ["#00FF00"], "endAlpha": 1, "shape": "Square"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [270, 480]}, {"type": "WidgetRect"}], "children": [
      {"name": "Card", "components": [{"type": "WidgetRect", "anchoredPosition": [-60, 120], "sizeDelta": [40, 40]},
        {"type": "ParticleEmitter", "burst": 1, "speed": [0, 0], "lifetime": [10, 10], "size": [30, 30], "colors": ["#FF0000"],
         "endAlpha": 1}]}]}]})");
  Effects::Install(*engine_);
  Draw();
  EXPECT_TRUE(Near(At(135, 240), Rgb(0), 0)) << "nothing drawn before the bursts";
  // Both emitters wait for Play. With speed 0 and a lifetime of 10 s the particles then stay in
  // place, at full strength, for the frame checked here.
  engine_->Find("Spark")->GetComponent<ParticleEmitter>()->Play();
  engine_->Find("Canvas/Card")->GetComponent<ParticleEmitter>()->Play();
  Draw();
  EXPECT_EQ(renderer_->stats().particles, 1) << "the widget's particle is the widget pass's";
  const Vec3 s = Camera::main(*engine_)->WorldToScreenPoint(Vec3(1.5f, -2, 0));
  EXPECT_TRUE(Near(At(Vec2(s)), Rgb(0, 255, 0), 8));
  EXPECT_TRUE(Near(At(Vec2(s) + Vec2(30, 0)), Rgb(0), 0)) << "a 1-unit square is about 42 pixels wide here";
  const Vec2 card = engine_->Find("Canvas/Card")->GetComponent<WidgetRect>()->ScreenRectangle().center();
  EXPECT_TRUE(Near(At(card), Rgb(255, 0, 0), 8));
  // The card's units are pixels here, because the reference resolution is the screen size. The
  // disc is 30 across, so 22 above its centre is already outside.
  EXPECT_TRUE(Near(At(card + Vec2(0, 22)), Rgb(0), 0));
}

TEST_F(RenderTest, MuteSilencesASourceAtTheMixer) {
  // Must be set before the audio system opens its device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  content_.Write("build.json", "{\"scenes\": [\"S\"]}");
  WriteScene("S", R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", "clip": "coin", "mute": true, "loop": true}]}]})");
  std::filesystem::create_directories(content_.path() / "sounds");
  // The clip is looked up in this test's own content folder, so the shipped sound is copied there
  // before the engine starts.
  std::filesystem::copy_file(ShippedContentDir() / "sounds" / "coin.wav", content_.path() / "sounds" / "coin.wav");
  StartEngine();
  AudioSystem& audio = AudioSystem::Install(*engine_, true);
  ASSERT_TRUE(audio.audible()) << "SDL's dummy audio driver opens as a device";
  ASSERT_TRUE(engine_->LoadSceneNow("S"));
  AudioSource* source = engine_->Find("Speaker")->GetComponent<AudioSource>();
  source->Play();
  ASSERT_TRUE(source->isPlaying());
  // A source muted in the scene has gain 0 as soon as it plays. Later changes to mute are read
  // back after a frame has run, hence the Frames(1) before each reading. The clip loops, so it
  // does not end on its own before the last check.
  EXPECT_EQ(audio.MixerGain(*source), 0.0f);
  source->mute = false;
  Frames(1);
  EXPECT_EQ(audio.MixerGain(*source), 1.0f);
  source->mute = true;
  Frames(1);
  EXPECT_EQ(audio.MixerGain(*source), 0.0f);
  EXPECT_TRUE(source->isPlaying()) << "muted, not stopped";
}

TEST(ScreenshotTest, FramesAndScreenshotWriteThePngAtTheScreenSize) {
  TempDir dir;
  const auto png = dir.path() / "shot.png";
  // Runs the game as a separate process, so the command line, the drawing and the file writing are
  // tested together. The exit status is asserted first, as a picture is only worth reading after a
  // successful run.
  const std::string command = GameCommandLine() + " --offscreen --frames 3 --screen 200x300 --data-dir " +
                              (dir.path() / "data").string() + " --screenshot " + png.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(png, std::ios::binary);
  // A PNG starts with an 8 byte signature whose second byte is the letter P, then the length and
  // name of the first chunk, 4 bytes each. Width and height follow at bytes 16 and 20, so 24 bytes
  // are enough.
  unsigned char header[24] = {};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), 24));
  EXPECT_EQ(header[1], 'P');
  // PNG numbers have the high byte first. A height of 300 is stored as 0, 0, 1, 44 and gives 1 <<
  // 8 | 44 = 300.
  const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  EXPECT_EQ(be32(16), 200);
  EXPECT_EQ(be32(20), 300);
}

}  // namespace
}  // namespace flipstick::testing
