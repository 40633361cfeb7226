#pragma once
// One frame as the game thread hands it to the render thread (renderer.h tells the whole story):
// everything the passes read from the scene, copied, so the game may change or destroy its
// objects while the frame is drawn. GPU resources are named by stable keys (a mesh's content
// hash, a picture's number); what the render thread does not hold yet rides along as owned or
// shared immutable data. Packets are reused frame after frame: their vectors keep their
// capacity, so a steady frame allocates nothing. No GL here.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "platform/render/environment.h"
#include "platform/render/post_process.h"
#include "platform/render/quality.h"

namespace flipstick {

struct RenderMesh;

// A mesh drawn once: its place, colour and normal matrix (the inverse transpose of the model's
// 3 x 3, once per object rather than per vertex).
struct MeshInstance {
  float model[16];
  float color[4];
  float normal[9];
};

// Instances of one geometry (and, in the scene pass, one material) drawn by one call.
struct DrawRun {
  uint64_t meshKey;
  uint32_t picture;  // 0: untextured
  bool flat;
  int firstInstance;  // into FramePacket::instances
  int count;
};

struct MeshUpload {
  uint64_t key;
  std::shared_ptr<const RenderMesh> mesh;  // immutable, shared with the mesh renderers
};

// A decoded picture: RGBA rows, top first.
struct PictureUpload {
  uint32_t key;
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

// Glyph bitmaps packed into the atlas since the last frame.
struct AtlasUpdate {
  struct Rect {
    int x, y, width, height;
    size_t offset;  // into coverage
  };
  bool clear = false;  // zero the whole atlas first (it was rebuilt)
  std::vector<Rect> rects;
  std::vector<uint8_t> coverage;
};

struct WidgetVertex {
  float x, y, u, v;
  float r, g, b, a;
  float lx, ly, hw, hh;
  float radius, mode, fill, unused;
};
// Widget vertices drawn with one picture (0: none) by one call.
struct WidgetBatch {
  int first, count;
  uint32_t picture;
};

struct ParticleInstance {
  float position[3], size;
  float color[4];
  float streak[3], shape;  // the streak behind the particle (world units); 0 disc, 1 square
  float angle, unused[3];
};

struct FramePacket {
  Vec2 screen{0.0f};
  QualityLevel quality{};
  int qualityLevel = 0;
  unsigned qualityGeneration = 0;
  Environment environment;

  // The world, when there is a camera: its view, the sun, the instanced meshes of the scene and
  // shadow passes (culled and sorted), the particles and the post-processing to run.
  bool world = false;
  Mat4 viewProjection{1.0f}, lightMatrix{1.0f};
  Vec3 eye{0.0f}, cameraRight{1.0f, 0.0f, 0.0f}, cameraUp{0.0f, 1.0f, 0.0f};
  float nearClip = 0.3f, farClip = 1000.0f;
  Vec3 sunDirection{0.0f}, sunColor{0.0f};
  float shadowStrength = 0.0f;
  std::vector<MeshInstance> instances;
  std::vector<DrawRun> sceneRuns, shadowRuns;
  std::vector<ParticleInstance> particles;
  bool post = false;
  DepthOfFieldSettings depthOfField;
  ColorGradingSettings colorGrading;
  BloomSettings bloom;
  VignetteSettings vignette;

  // The widgets, at the screen's full size.
  std::vector<WidgetVertex> widgetVertices;
  std::vector<WidgetBatch> widgetBatches;

  // GPU resources first used by this frame.
  std::vector<MeshUpload> newMeshes;
  std::vector<PictureUpload> newPictures;
  AtlasUpdate atlas;

  // Where the frame's bottom-left corner goes in the window, when it is presented.
  Vec2 presentOrigin{0.0f};
};

// The size of the scene target: the screen at the level's render scale, in whole pixels.
inline Vec2 SceneSize(Vec2 screen, const QualityLevel& q) {
  return {std::max(1.0f, static_cast<float>(std::lround(screen.x * q.renderScale))),
          std::max(1.0f, static_cast<float>(std::lround(screen.y * q.renderScale)))};
}

}  // namespace flipstick
