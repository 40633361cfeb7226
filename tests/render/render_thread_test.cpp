// The render thread draws a frame while the game runs the next: what the game reads back must
// be the last frame it submitted, drawn as a lone frame would be, and nothing a packet carries
// may depend on scene objects that the next frame destroys (run these under AddressSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mesh/mesh_data.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/widgets/widgets.h"
#include "render/offscreen_test.h"

namespace flipstick::testing {
namespace {

class RenderThreadTest : public OffscreenTest {
 protected:

  void Start(const std::string& json) {
    engine_.reset();  // its renderer gives the context back first
    WriteBuildList({"S", "T"});
    WriteScene("S", json);
    WriteScene("T", R"({"environment": {"clearColor": "#336699"}, "objects": []})");
    StartEngine();
    engine_->set_screenSize({180, 320});
    ASSERT_TRUE(engine_->LoadSceneNow("S"));
    auto r = Renderer::Create(*engine_);
    ASSERT_NE(r, nullptr);
    renderer_ = engine_->AddSystem(std::move(r));
  }
  std::vector<unsigned char> Read() {
    int w = 0, h = 0;
    return renderer_->ReadFrame(w, h);
  }
  // A box of `size` at `at`, "red", "blue" or grey.
  Object& AddBox(const std::string& name, Vec3 at, Vec3 size, const char* color) {
    Object& o = engine_->CreateObject(name);
    o.transform().set_position(at);
    MeshRenderer& r = *o.AddComponent<MeshRenderer>();
    r.SetMesh(MakeBox(size));
    r.color = color[0] == 'r' ? Vec4(1, 0, 0, 1) : color[0] == 'b' ? Vec4(0, 0, 1, 1) : Vec4(0.6f, 0.6f, 0.6f, 1);
    return o;
  }

  Renderer* renderer_ = nullptr;
};

// Lit, shadowed, post-processed (Medium runs bloom and vignette) and with a label over it, so
// every pass takes part.
constexpr const char* kScene = R"({
  "environment": {"clearColor": "#000000", "skyTop": "#0000FF", "skyHorizon": "#FFFFFF"},
  "objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 4, -10], "rotation": [20, 0, 0],
     "components": [{"type": "Camera"}, {"type": "PostProcessProfile", "bloom": {"active": true}, "vignette": {"active": true}}]},
    {"name": "Sun", "rotation": [60, 20, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      {"name": "Label", "components": [{"type": "WidgetRect", "sizeDelta": [600, 120]}, {"type": "Text", "text": "Frame", "fontSize": 60}]}]}]})";

TEST_F(RenderThreadTest, TheFrameReadAfterAStreamIsTheLastSubmittedDrawnAsALoneFrame) {
  // Frames streamed while a box crosses the view and the label changes every frame...
  Start(kScene);
  AddBox("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "grey");
  Object& mover = AddBox("Mover", Vec3(0), Vec3(1.5f), "red");
  Text* label = engine_->Find("Canvas/Label")->GetComponent<Text>();
  const auto place = [&](int frame) {
    mover.transform().set_position(Vec3(-4.0f + 0.25f * static_cast<float>(frame), 0.75f, 0.0f));
    label->text = "Frame " + std::to_string(frame);
  };
  constexpr int kFrames = 24;
  for (int i = 0; i < kFrames; ++i) {
    place(i);
    Frames(1);
  }
  const std::vector<unsigned char> streamed = Read();
  EXPECT_EQ(renderer_->stats().meshes, 2);

  // ... read back as the same last frame drawn by a renderer that drew nothing before it.
  Start(kScene);
  AddBox("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "grey");
  AddBox("Mover", Vec3(0), Vec3(1.5f), "red");
  label = engine_->Find("Canvas/Label")->GetComponent<Text>();
  engine_->Find("Mover")->transform().set_position(Vec3(-4.0f + 0.25f * (kFrames - 1), 0.75f, 0.0f));
  label->text = "Frame " + std::to_string(kFrames - 1);
  Frames(1);
  const std::vector<unsigned char> alone = Read();
  ASSERT_EQ(streamed.size(), alone.size());
  EXPECT_TRUE(streamed == alone) << "the frame read back is not the last one submitted";

  // A screenshot waits for that frame too, and Finish leaves nothing behind it.
  renderer_->Finish();
  EXPECT_TRUE(Read() == alone);
}

TEST_F(RenderThreadTest, AWorldAfterInterfaceOnlyFramesDrawsAsIfItWereTheFirstFrame) {
  // Interface-only scenes draw into one screen-sized target; the first world frame after them
  // builds the 3D targets, keeps that one as its frame (the scene is drawn smaller at Medium) and
  // builds the effects' programs.
  Start(kScene);
  ASSERT_TRUE(engine_->LoadSceneNow("T"));
  Frames(3);
  ASSERT_TRUE(engine_->LoadSceneNow("S"));
  AddBox("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "grey");
  Frames(1);
  const std::vector<unsigned char> afterInterface = Read();

  Start(kScene);
  AddBox("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "grey");
  Frames(1);
  const std::vector<unsigned char> alone = Read();
  ASSERT_FALSE(alone.empty());
  EXPECT_TRUE(afterInterface == alone);
}

TEST_F(RenderThreadTest, MeshesDestroyedTheFrameAfterTheyWereDrawnAndScenesUnloadedMidStreamDrawSafely) {
  Start(kScene);
  AddBox("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "grey");
  // Each frame a box of a size never drawn before (new geometry for the GPU, carried by the
  // frame's packet) appears and the one of the frame before is destroyed, often before the
  // render thread has drawn the frame that showed it.
  Object* previous = nullptr;
  for (int i = 0; i < 40; ++i) {
    if (previous) engine_->Destroy(previous);
    previous = &AddBox("Piece" + std::to_string(i), Vec3(0, 1, 0), Vec3(1.0f + 0.01f * static_cast<float>(i)), "grey");
    Frames(1);
  }
  engine_->Destroy(previous);
  Frames(2);
  EXPECT_EQ(renderer_->stats().meshes, 1) << "only the ground is left";

  // Scenes swapped between frames while their frames are being drawn.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(engine_->LoadSceneNow(i % 2 ? "S" : "T"));
    if (i % 2) AddBox("Piece", Vec3(0, 1, 0), Vec3(2.0f + 0.1f * static_cast<float>(i)), "blue");
    Frames(1);
  }
  ASSERT_TRUE(engine_->LoadSceneNow("T"));
  Frames(1);
  const std::vector<unsigned char> frame = Read();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame[0], 0x33);
  EXPECT_EQ(frame[1], 0x66);
  EXPECT_EQ(frame[2], 0x99);
}

}  // namespace
}  // namespace flipstick::testing
