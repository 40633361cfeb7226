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
//
// Two threads share the work, as on a phone, where the GPU driver's work should not hold up the
// game. Render(), on the game thread, only collects the frame: it reads the scene (meshes culled,
// sorted and batched into instances, the camera and sun, post-processing settings, particles,
// widget geometry) into a FramePacket (frame_packet.h) and makes no GL call. The render thread
// (render_thread.h) owns the GL context and draws packet N (frame_drawer.h) while the game runs
// frame N + 1; packets are double-buffered, and the game waits only when the render thread is a
// whole frame behind. The packet holds copies only: meshes go by their content key, pictures by
// a number, and what the GPU does not hold yet (a new mesh, a decoded picture, new glyphs) rides
// along as shared immutable or owned data, so the game may destroy what a packet came from. GL
// objects are made and deleted on the render thread only. Screenshot, ReadFrame, Finish and
// stats wait until the last submitted frame is drawn and read it on the render thread.
// Needs an OpenGL ES 3.0 context current on the creating thread (platform/window); it moves to
// the render thread for the renderer's life.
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
  int triangles = 0;    // of meshes, every pass (the software GPU transforms and bins each on the render thread)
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
  // Called on the render thread after each frame is copied to the window (the window's swap).
  // Without one (offscreen) frames stay in the renderer's own target, for screenshots.
  void set_present(std::function<void()> present);
  // Where the frame's bottom-left corner goes in the window; away from the corner (a centred
  // frame in a wider window) the rest of the window is cleared black.
  void set_presentOrigin(Vec2 origin) { presentOrigin_ = origin; }
  // The window's surface was made again (a phone app back in the foreground): the render thread
  // makes the context current on it again.
  void SurfaceChanged();

  // Writes the last submitted frame as a PNG at the screen's size; an error text or empty.
  std::string Screenshot(const std::string& path) const;
  // The last submitted frame, RGBA rows from the bottom; width and height through the arguments.
  std::vector<unsigned char> ReadFrame(int& width, int& height) const;
  // Waits until the GPU has finished the frames submitted (benchmarks keep GPU time apart).
  void Finish() const;
  // Of the last submitted frame, once it is drawn (waits for that).
  const RenderStats& stats() const;
  // CPU time the render thread has used so far, in seconds.
  double renderThreadCpuSeconds() const;

 private:
  explicit Renderer(Engine& engine);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Vec2 presentOrigin_{0.0f};
};

}  // namespace flipstick
