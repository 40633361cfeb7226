#pragma once
// The renderer: draws the active and persistent scenes at the end of every frame, in passes:
//   1. shadow map of the sun (depth from the light, over the part of the world in view);
//   2. the scene at the quality level's render scale (multisampled when it asks): the sky
//      gradient, then meshes instanced per geometry and material, sorted by material, lit by
//      the sun with soft (filtered) shadows, hemisphere ambient light and distance fog;
//   3. post-processing of the active profile: depth of field, bloom, colour grading, vignette,
//      each its own shader pass;
//   4. widgets over the result at the screen's full size;
//   5. the frame copied to the window when there is one to show (and kept for screenshots).
// Needs a current OpenGL ES 3.0 context (platform/window).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/scene/system.h"

namespace flipstick {

class Engine;

struct RenderStats {
  int drawCalls = 0;    // of the last frame, every pass
  int triangles = 0;    // of meshes, every pass (the software GPU transforms and bins each on the calling thread)
  int meshes = 0;       // mesh renderers drawn in the scene pass (those in view)
  int widgetCalls = 0;  // draw calls of the widget pass
  int particles = 0;    // world particles drawn
  int qualityLevel = 0;
};

class Renderer : public EngineSystem {
 public:
  // Null (and one log line) when the GL context cannot run the renderer's shaders.
  static std::unique_ptr<Renderer> Create(Engine& engine);
  ~Renderer() override;

  void Render() override;
  void SceneUnloading(Scene&) override;
  // Called after each frame is copied to the window (which swaps buffers). Without one (offscreen)
  // frames stay in the renderer's own target, for screenshots.
  void set_present(std::function<void()> present) { present_ = std::move(present); }
  // Where the frame's bottom-left corner goes in the window; away from the corner (a centred
  // frame in a wider window) the rest of the window is cleared black.
  void set_presentOrigin(Vec2 origin) { presentOrigin_ = origin; }

  // Writes the last drawn frame as a PNG at the screen's size; an error text or empty.
  std::string Screenshot(const std::string& path) const;
  // The last drawn frame, RGBA rows from the bottom; width and height through the arguments.
  std::vector<unsigned char> ReadFrame(int& width, int& height) const;
  // Waits until the GPU has finished the frames submitted (benchmarks keep GPU time apart).
  void Finish() const;
  const RenderStats& stats() const { return stats_; }

 private:
  explicit Renderer(Engine& engine);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> present_;
  Vec2 presentOrigin_{0.0f};
  RenderStats stats_;
};

}  // namespace flipstick
