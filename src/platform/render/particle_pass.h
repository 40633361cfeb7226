#pragma once
// Draws the live particles of every world emitter into the scene target: camera-facing
// billboards (soft discs or tumbling squares, or streaks along their motion), all emitters in
// one instanced draw, blended over the meshes and tested against their depth without writing
// it. Widget emitters are the widget pass's.
#include <vector>

#include "core/math.h"
#include "platform/render/gl.h"

namespace flipstick {

class Camera;
class Engine;
class ParticleEmitter;

class ParticlePass {
 public:
  ParticlePass();
  ~ParticlePass();
  bool ok() const { return program_ != 0; }
  // Into the bound framebuffer; returns the draw calls made (0 or 1).
  int Draw(Engine& engine, const Camera& camera, const Mat4& viewProjection);
  int drawn() const { return drawn_; }  // particles in the last draw

 private:
  struct Instance {
    float position[3], size;
    float color[4];
    float streak[3], shape;  // the streak behind the particle (world units); 0 disc, 1 square
    float angle, unused[3];
  };
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint uViewProjection_ = -1, uRight_ = -1, uUp_ = -1, uEye_ = -1;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<Instance> instances_;
  size_t capacity_ = 0;
  int drawn_ = 0;
};

}  // namespace flipstick
