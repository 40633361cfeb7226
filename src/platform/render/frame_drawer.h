#pragma once
// The render thread's half of the renderer: every GL object it uses, and the passes that draw a
// frame packet (renderer.h lists them). Everything here runs on the render thread, from Init()
// to Release(); the game thread reaches it only through RenderThread::Run.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/frame_packet.h"
#include "platform/render/gl.h"

namespace flipstick {

class ParticlePass;
class WidgetDrawer;

class FrameDrawer {
 public:
  // What the last drawn frame cost the GPU.
  struct Counts {
    int drawCalls = 0;
    int triangles = 0;
  };

  FrameDrawer();
  ~FrameDrawer();
  // Builds the shaders; false when this context cannot run them.
  bool Init();
  // Deletes every GL object.
  void Release();
  void Draw(FramePacket& frame);
  // The last drawn frame, RGBA rows from the bottom.
  std::vector<unsigned char> ReadFrame(int& width, int& height) const;
  bool drawn() const { return shown_ != nullptr; }
  // Waits until the GPU has finished every frame drawn.
  void Finish() const { glFinish(); }
  const Counts& counts() const { return counts_; }
  // Called after each frame is copied to the window.
  void set_present(std::function<void()> present) { present_ = std::move(present); }
  // The quality level the render targets had to step down to on this GPU; -1 while none did.
  int steppedDownTo() const { return steppedDownTo_.load(std::memory_order_relaxed); }

 private:
  struct GpuMesh {
    // One vertex array per pass (scene, shadow), each pointing its instance attributes at the
    // first instance it drew last: a still scene lays its instances out the same every frame,
    // so most draws need no pointing again.
    GLuint vao[2] = {0, 0};
    GLint pointedAt[2] = {0, 0};
    GLuint vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
  };
  // Uniform locations of a full-screen pass.
  struct Pass {
    GLuint program = 0;
    GLint u[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  };

  static Pass MakePass(const char* name, const char* fragment, std::initializer_list<const char*> uniforms);
  void EnsurePostPrograms();
  void TakeUploads(FramePacket& frame);
  void UploadMesh(uint64_t key, const RenderMesh& mesh);
  void UpdateAtlas(AtlasUpdate& update);
  GLuint Picture(uint32_t key) const { return key < pictures_.size() ? pictures_[key] : 0; }
  void EnsureTargets(const FramePacket& frame);
  bool EnsurePostTargets();
  void ReleaseTargets();
  void DrawInstanced(const std::vector<DrawRun>& runs, bool depthOnly, int& calls);
  bool ShadowMapIsCurrent(const FramePacket& frame);
  void ShadowPass(const FramePacket& frame, int& calls);
  void ScenePass(const FramePacket& frame, int& calls);
  const gl::Target& PostPasses(const FramePacket& frame, int& calls);
  void FullScreen(const gl::Target& target, int& calls);
  void Present(const FramePacket& frame, int& calls);

  std::unique_ptr<WidgetDrawer> widgets_;
  std::unique_ptr<ParticlePass> particles_;
  std::function<void()> present_;

  GLuint meshProgram_ = 0, depthProgram_ = 0;
  GLint mu_[15];
  GLint du_ = -1;
  Pass sky_, copy_, blur_, bright_, bloom_, dof_, grade_, vignette_;
  bool postProgramsBuilt_ = false;
  GLuint emptyVao_ = 0, instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;
  GLuint atlas_ = 0;
  std::vector<GLuint> pictures_;  // by key
  std::unordered_map<uint64_t, GpuMesh> meshes_;

  // The scene at the render scale; the frame at the screen's size only when that differs (else
  // the scene target is the frame); the post-processing targets only once an effect runs.
  gl::Target scene_, frame_, ping_, pong_, half0_, half1_, quarter0_, quarter1_;
  const gl::Target* shown_ = nullptr;  // what the last frame ended in: widgets, screenshots, window
  GLsync previousFrame_ = nullptr;     // done when the GPU has drawn the frame before this one
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  Vec2 builtFor_{0.0f};
  unsigned builtGeneration_ = ~0u;
  int samples_ = 0;
  int maxSamples_ = 0;
  bool warnedSamples_ = false;
  std::atomic<int> steppedDownTo_{-1};

  // What the shadow map holds: drawn with this light matrix, these geometries at these places.
  bool shadowDrawn_ = false;
  Mat4 shadowLight_{0.0f};
  std::vector<uint64_t> shadowMeshes_;
  std::vector<Mat4> shadowPlaces_;
  Counts counts_;
};

}  // namespace flipstick
