/*
 * Carries particles from the scene to the screen in two halves that share only the
 * ParticleInstance records in a frame packet. GatherParticles reads the emitters and works out
 * size, faded alpha and streak on the CPU. Draw uploads the records, and the vertex shader turns
 * each into a four-corner quad without a vertex buffer for the corners. Draw relies on the
 * constructor having built the program, and both need the GL context current.
 */
#include "platform/render/particle_pass.h"

#include <algorithm>

#include "platform/effects/particle_emitter.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {

// The corner comes from gl_VertexID: 0 to 3 give (-1,-1), (1,-1), (-1,1), (1,1), the order a
// triangle strip needs. A streak quad reaches half a size beyond both ends, so size 0.2 with a
// streak of length 1 runs from 0.1 ahead of the particle to 1.1 behind it. A near-zero streak
// takes the billboard branch, as normalize has no result for a zero vector.
constexpr const char* kVertex = R"(
layout(location = 0) in vec4 i_positionSize;
layout(location = 1) in vec4 i_color;
layout(location = 2) in vec4 i_streakShape;
layout(location = 3) in vec4 i_angle;
uniform mat4 u_viewProjection;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_eye;
out vec2 v_corner;
out vec4 v_color;
flat out int v_shape;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  v_corner = c;
  v_color = i_color;
  v_shape = int(i_streakShape.w + 0.5);
  float h = i_positionSize.w * 0.5;
  vec3 p = i_positionSize.xyz;
  vec3 streak = i_streakShape.xyz;
  vec3 world;
  if (dot(streak, streak) > 1e-8) {
    // A quad from the particle back along its streak, its flat side to the camera.
    vec3 side = normalize(cross(streak, p - u_eye)) * h;
    world = p - streak * (0.5 - 0.5 * c.y) + normalize(streak) * h * c.y + side * c.x;
  } else {
    float s = sin(i_angle.x), k = cos(i_angle.x);
    vec2 r = vec2(c.x * k - c.y * s, c.x * s + c.y * k);
    world = p + (u_right * r.x + u_up * r.y) * h;
  }
  gl_Position = u_viewProjection * vec4(world, 1.0);
}
)";

// Discs stay at full alpha out to two thirds of the radius, then fade to nothing at the rim.
// Squares skip this and fill the quad.
constexpr const char* kFragment = R"(
in vec2 v_corner;
in vec4 v_color;
flat in int v_shape;
out vec4 o_color;
void main() {
  float a = v_color.a;
  if (v_shape == 0) a *= clamp((1.0 - length(v_corner)) * 3.0, 0.0, 1.0);  // a soft-edged disc
  if (a <= 0.004) discard;
  o_color = vec4(v_color.rgb, a);
}
)";

}  // namespace

ParticlePass::ParticlePass() {
  program_ = gl::Program("particles", kVertex, kFragment);
  // On failure the handles stay 0, so Draw returns early and the destructor deletes nothing.
  if (!program_) return;
  uViewProjection_ = gl::Uniform(program_, "u_viewProjection");
  uRight_ = gl::Uniform(program_, "u_right");
  uUp_ = gl::Uniform(program_, "u_up");
  uEye_ = gl::Uniform(program_, "u_eye");
  glGenBuffers(1, &vbo_);
  // Four vec4 attributes per record: the fields of ParticleInstance must keep the order of the
  // shader's locations 0 to 3.
  vao_ = gl::Vec4Stream(vbo_, 4, sizeof(ParticleInstance), true);
}

ParticlePass::~ParticlePass() {
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GatherParticles(Engine& engine, std::vector<ParticleEmitter*>& emitters, std::vector<ParticleInstance>& out) {
  emitters.clear();
  engine.FindObjectsOfType(emitters);
  for (const ParticleEmitter* e : emitters) {
    if (e->onWidget() || !e->enabled()) continue;
    const float square = e->shape == ParticleShape::Square ? 1.0f : 0.0f;
    for (const Particle& p : e->particles()) {
      const float t = p.t();
      const Vec3 streak = p.velocity * e->stretch;
      // Fades linearly from the particle's own alpha at t = 0 to endAlpha times it at t = 1: alpha
      // 0.8 with endAlpha 0.25 is 0.5 halfway.
      const float alpha = p.color.a * (1.0f + (e->endAlpha - 1.0f) * t);
      out.push_back({{p.position.x, p.position.y, p.position.z}, p.size(),
                     {p.color.r, p.color.g, p.color.b, alpha},
                     {streak.x, streak.y, streak.z}, square,
                     p.angle, {0.0f, 0.0f, 0.0f}});
    }
  }
}

int ParticlePass::Draw(const FramePacket& frame) {
  const std::vector<ParticleInstance>& instances = frame.particles;
  if (!program_ || instances.empty()) return 0;
  gl::Stream(vbo_, instances.data(), instances.size() * sizeof(ParticleInstance), capacity_);
  glUseProgram(program_);
  glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, &frame.viewProjection[0][0]);
  glUniform3fv(uRight_, 1, &frame.cameraRight[0]);
  glUniform3fv(uUp_, 1, &frame.cameraUp[0]);
  glUniform3fv(uEye_, 1, &frame.eye[0]);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // Billboards and streaks can wind in opposite directions, so culling could drop one kind.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
  // 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(instances.size()));
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Depth clears obey this mask too, so it must be back on for later passes.
  glDepthMask(GL_TRUE);
  return 1;
}

}  // namespace flipstick
