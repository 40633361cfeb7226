#pragma once
// Draws the live particles of every world emitter into the scene target: camera-facing
// billboards (soft discs or tumbling squares, or streaks along their motion), all emitters in
// one instanced draw, blended over the meshes and tested against their depth without writing
// it. Widget emitters are the widget pass's.
#include <vector>

#include "core/math.h"
#include "platform/render/frame_packet.h"
#include "platform/render/gl.h"

namespace flipstick {

class Engine;
class ParticleEmitter;

// The game thread's half: the live particles of every enabled world emitter, appended to `out`.
// `emitters` is scratch space, kept between frames.
void GatherParticles(Engine& engine, std::vector<ParticleEmitter*>& emitters, std::vector<ParticleInstance>& out);

// The render thread's half.
class ParticlePass {
 public:
  ParticlePass();
  ~ParticlePass();
  bool ok() const { return program_ != 0; }
  // Into the bound framebuffer, seen from the frame's camera; returns the draw calls made (0 or 1).
  int Draw(const FramePacket& frame);

 private:
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint uViewProjection_ = -1, uRight_ = -1, uUp_ = -1, uEye_ = -1;
  size_t capacity_ = 0;
};

}  // namespace flipstick
