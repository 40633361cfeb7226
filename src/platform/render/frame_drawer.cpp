#include "platform/render/frame_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/log/log.h"
#include "platform/render/font.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_pass.h"
#include "platform/render/shaders.h"
#include "platform/render/widget_pass.h"

namespace flipstick {

namespace {

// The per-instance attributes after the mesh's own three: model columns, colour, normal columns.
constexpr GLuint kInstanceAttributes = 8;
// Points attributes 3 to 10 of the bound vertex array at instance `first` of the bound array
// buffer. The instanced draw call used here takes no starting instance, so a run that begins at
// instance 10 has its pointers moved on by 10 * sizeof(MeshInstance) bytes instead.
void PointInstanceAttributes(size_t first) {
  const auto at = [first](size_t offset) { return reinterpret_cast<const void*>(first * sizeof(MeshInstance) + offset); };
  for (GLuint a = 0; a < 5; ++a) glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), at(a * 16));
  for (GLuint a = 0; a < 3; ++a)
    glVertexAttribPointer(8 + a, 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), at(offsetof(MeshInstance, normal) + a * 12));
}

}  // namespace

FrameDrawer::FrameDrawer() = default;
FrameDrawer::~FrameDrawer() = default;

FrameDrawer::Pass FrameDrawer::MakePass(const char* name, const char* fragment, std::initializer_list<const char*> uniforms) {
  Pass p;
  p.program = gl::Program(name, shaders::kScreenVertex, fragment);
  int i = 0;
  for (const char* u : uniforms) p.u[i++] = p.program ? gl::Uniform(p.program, u) : -1;
  return p;
}

bool FrameDrawer::Init() {
  meshProgram_ = gl::Program("mesh", shaders::kMeshVertex, shaders::kMeshFragment);
  depthProgram_ = gl::Program("shadow", shaders::kDepthVertex, shaders::kDepthFragment);
  sky_ = MakePass("sky", shaders::kSkyFragment, {"u_inverseViewProjection", "u_top", "u_horizon", "u_ground"});
  copy_ = MakePass("copy", shaders::kCopyFragment, {"u_source"});
  widgets_ = std::make_unique<WidgetDrawer>();
  particles_ = std::make_unique<ParticlePass>();
  // The compiler's built-in function library (megabytes) is not needed again until the
  // post-processing programs are built, if ever.
  glReleaseShaderCompiler();
  if (!meshProgram_ || !depthProgram_ || !sky_.program || !copy_.program || !widgets_->ok() || !particles_->ok()) return false;
  const char* names[] = {"u_viewProjection", "u_light", "u_sunDirection", "u_sunColor", "u_skyAmbient",
                         "u_groundAmbient", "u_cameraPosition", "u_fogColor", "u_fog", "u_shadowMap",
                         "u_shadow", "u_flat", "u_textured", "u_texture", "u_shadowTaps"};
  for (int i = 0; i < 15; ++i) mu_[i] = gl::Uniform(meshProgram_, names[i]);
  du_ = gl::Uniform(depthProgram_, "u_light");
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceVbo_);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  shadowMeshes_.reserve(512);
  shadowPlaces_.reserve(512);
  return true;
}

void FrameDrawer::Release() {
  if (previousFrame_) glDeleteSync(previousFrame_);
  previousFrame_ = nullptr;
  ReleaseTargets();
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(2, m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes_.clear();
  for (GLuint t : pictures_)
    if (t) glDeleteTextures(1, &t);
  pictures_.clear();
  if (atlas_) glDeleteTextures(1, &atlas_);
  atlas_ = 0;
  for (GLuint p : {meshProgram_, depthProgram_, sky_.program, copy_.program, blur_.program, bright_.program, bloom_.program,
                   dof_.program, grade_.program, vignette_.program})
    if (p) glDeleteProgram(p);
  meshProgram_ = depthProgram_ = 0;
  sky_ = copy_ = blur_ = bright_ = bloom_ = dof_ = grade_ = vignette_ = Pass{};
  postProgramsBuilt_ = false;
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  emptyVao_ = instanceVbo_ = 0;
  widgets_.reset();
  particles_.reset();
}

// ---- resources the frame brings ------------------------------------------------------------

void FrameDrawer::TakeUploads(FramePacket& f) {
  for (PictureUpload& p : f.newPictures) {
    const GLuint t = gl::MipmappedTexture(p.width, p.height, p.pixels.data());
    if (pictures_.size() <= p.key) pictures_.resize(p.key + 1, 0);
    pictures_[p.key] = t;
  }
  f.newPictures.clear();  // the pixels are the GPU's now
  // Released pictures are not drawn by this frame or any later one.
  for (uint32_t key : f.releasedPictures)
    if (key < pictures_.size() && pictures_[key]) {
      glDeleteTextures(1, &pictures_[key]);
      pictures_[key] = 0;
    }
  for (const MeshUpload& m : f.newMeshes) UploadMesh(m.key, *m.mesh);
  f.newMeshes.clear();  // the last holder of a mesh whose renderers are gone frees it here
  UpdateAtlas(f.atlas);
}

void FrameDrawer::UploadMesh(uint64_t key, const RenderMesh& mesh) {
  // A key that is already known keeps its first upload.
  if (meshes_.count(key)) return;
  GpuMesh g;
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(RenderVertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  // Two vertex arrays share the same buffers, the first for the scene pass and the second for the
  // depth pass. Each remembers its own instance offset, so the two passes do not keep moving each
  // other's pointers.
  glGenVertexArrays(2, g.vao);
  for (GLuint vao : g.vao) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), reinterpret_cast<const void*>(offsetof(RenderVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), reinterpret_cast<const void*>(offsetof(RenderVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), reinterpret_cast<const void*>(offsetof(RenderVertex, uv)));
    // The index buffer binding is part of the vertex array, so it is bound in both, while the data
    // is uploaded just once.
    if (vao == g.vao[0]) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                   GL_STATIC_DRAW);
    } else {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    // Per-instance model matrix and colour come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a = 3; a < 3 + kInstanceAttributes; ++a) {
      glEnableVertexAttribArray(a);
      // A divisor of 1 advances the attribute once per instance, not per vertex.
      glVertexAttribDivisor(a, 1);
    }
    PointInstanceAttributes(0);
  }
  // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  meshes_.emplace(key, g);
}

void FrameDrawer::UpdateAtlas(AtlasUpdate& u) {
  if (!u.clear && u.rects.empty()) return;
  constexpr int kSize = GlyphAtlas::kSize;
  if (!atlas_) atlas_ = gl::Texture(kSize, kSize, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Glyph rows are packed without padding. With the default alignment of 4, a row 13 texels wide
  // would be read as 16 bytes and the glyph would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (u.clear) {
    // A band of zero rows at a time: no full-size copy of the atlas on the CPU.
    const std::vector<uint8_t> zeros(static_cast<size_t>(kSize) * 64, 0);
    // 2048 is 32 bands of 64; an atlas size that is not a multiple of 64 would push the last band
    // past the edge. The clear comes before the rectangles, which were packed for the emptied
    // atlas.
    for (int y = 0; y < kSize; y += 64)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, kSize, 64, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  }
  for (const AtlasUpdate::Rect& r : u.rects)
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RED, GL_UNSIGNED_BYTE, u.coverage.data() + r.offset);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GlyphAtlas::TakeUpdate keeps a clear it finds set, so leaving this true would wipe the atlas
  // again when the packet is reused.
  u.clear = false;
  u.rects.clear();
  u.coverage.clear();
}

// ---- targets -------------------------------------------------------------------------------

void FrameDrawer::ReleaseTargets() {
  for (gl::Target* t : {&scene_, &ping_, &pong_, &half0_, &half1_, &quarter0_, &quarter1_, &frame_}) gl::Release(*t);
  // It points at one of the targets just released.
  shown_ = nullptr;
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  shadowFbo_ = shadowTexture_ = 0;
  shadowSize_ = 0;
  // A new shadow map holds nothing yet, so ShadowMapIsCurrent must not match it against the old
  // record.
  shadowDrawn_ = false;
}

void FrameDrawer::EnsureTargets(const FramePacket& f) {
  const Vec2 screen = f.screen;
  const bool current = screen == builtFor_ && builtGeneration_ == f.qualityGeneration;
  // Interface-only scenes (splash, menus) draw into one target at the screen's size. The 3D
  // targets (scene colour and depth, shadow map: 16 MB at 1080x2340 and medium quality, which
  // the driver clears and so holds from the start) come with the first frame of a world, and stay.
  if (current && (scene_.ok() || (!f.world && frame_.ok()))) return;
  const int sw = std::max(1, static_cast<int>(screen.x)), sh = std::max(1, static_cast<int>(screen.y));
  builtFor_ = screen;
  if (!f.world) {
    ReleaseTargets();
    frame_ = gl::MakeTarget(sw, sh, false);
    if (!frame_.ok()) log::Error("a render target of ", sw, "x", sh, " could not be made");
    builtGeneration_ = f.qualityGeneration;
    return;
  }
  int level = f.qualityLevel;
  for (;;) {
    const QualityLevel& q = level == f.qualityLevel ? f.quality : Quality::levels()[static_cast<size_t>(level)];
    const Vec2 size = SceneSize(screen, q);
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    // The interface's target stays as the world's frame when the scene is drawn smaller: the
    // driver frees a target only once its last frame is drawn, so a new one would be held
    // beside it.
    gl::Target kept;
    if (frame_.width == sw && frame_.height == sh && (w != sw || h != sh)) std::swap(kept, frame_);
    ReleaseTargets();
    frame_ = kept;
    samples_ = q.msaaSamples > 1 ? std::min(q.msaaSamples, maxSamples_) : 0;
    if (q.msaaSamples > 1 && samples_ < q.msaaSamples && !warnedSamples_) {
      warnedSamples_ = true;
      log::Info("multisampling limited to ", samples_, "x by this GPU");
    }
    scene_ = gl::MakeTarget(w, h, true, samples_);
    if ((w != sw || h != sh) && !frame_.ok()) frame_ = gl::MakeTarget(sw, sh, false);
    bool ok = scene_.ok() && (frame_.ok() || (w == sw && h == sh));
    if (ok && q.shadows) {
      shadowSize_ = q.shadowMapSize;
      shadowTexture_ = gl::Texture(shadowSize_, shadowSize_, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glGenFramebuffers(1, &shadowFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (ok || level == 0) {
      builtGeneration_ = f.qualityGeneration;
      if (!ok) log::Error("render targets of ", sw, "x", sh, " could not be made");
      if (level != f.qualityLevel) steppedDownTo_.store(level, std::memory_order_relaxed);
      return;
    }
    // A weaker GPU: step down until the targets fit (the game thread takes the level over).
    log::Info("quality \"", q.name, "\" is not supported here: using \"", Quality::levels()[static_cast<size_t>(level - 1)].name,
              "\"");
    --level;
  }
}

// Built the first time a frame runs an effect: most scenes never do, and every linked program
// holds about a megabyte of the driver's memory. An effect whose shader fails is left out.
void FrameDrawer::EnsurePostPrograms() {
  if (postProgramsBuilt_) return;
  postProgramsBuilt_ = true;
  blur_ = MakePass("blur", shaders::kBlurFragment, {"u_source", "u_direction"});
  bright_ = MakePass("bright", shaders::kBrightFragment, {"u_source", "u_threshold"});
  bloom_ = MakePass("bloom", shaders::kBloomFragment, {"u_source", "u_bloom", "u_intensity"});
  dof_ = MakePass("depth of field", shaders::kDepthOfFieldFragment, {"u_source", "u_blurred", "u_depth", "u_clip", "u_focus"});
  grade_ = MakePass("colour grading", shaders::kGradeFragment, {"u_source", "u_exposure", "u_contrast", "u_saturation", "u_tint"});
  vignette_ = MakePass("vignette", shaders::kVignetteFragment, {"u_source", "u_intensity", "u_smoothness", "u_color", "u_aspect"});
  glReleaseShaderCompiler();
}

bool FrameDrawer::EnsurePostTargets() {
  // The post targets are made on the first frame that wants effects. ping_ can answer for all six,
  // because a partial failure below releases the whole set.
  if (ping_.ok()) return true;
  const int w = scene_.width, h = scene_.height;
  ping_ = gl::MakeTarget(w, h, false);
  pong_ = gl::MakeTarget(w, h, false);
  // A 1080 x 1920 scene gets 540 x 960 and 270 x 480 here; the lower bound of 1 keeps tiny windows
  // valid.
  half0_ = gl::MakeTarget(std::max(1, w / 2), std::max(1, h / 2), false);
  half1_ = gl::MakeTarget(std::max(1, w / 2), std::max(1, h / 2), false);
  quarter0_ = gl::MakeTarget(std::max(1, w / 4), std::max(1, h / 4), false);
  quarter1_ = gl::MakeTarget(std::max(1, w / 4), std::max(1, h / 4), false);
  if (ping_.ok() && pong_.ok() && half0_.ok() && half1_.ok() && quarter0_.ok() && quarter1_.ok()) return true;
  log::Error("post-processing targets of ", w, "x", h, " could not be made: effects off");
  for (gl::Target* t : {&ping_, &pong_, &half0_, &half1_, &quarter0_, &quarter1_}) gl::Release(*t);
  return false;
}

// ---- the passes ----------------------------------------------------------------------------

void FrameDrawer::DrawInstanced(const std::vector<DrawRun>& runs, bool depthOnly, int& calls) {
  // Start values no run can have, so the first run sets both uniforms and the texture; after that
  // only changes reach GL.
  int flat = -1, textured = -1;
  GLuint texture = ~0u;
  for (const DrawRun& run : runs) {
    const auto found = meshes_.find(run.meshKey);
    if (found == meshes_.end()) continue;  // every mesh comes with the first frame that draws it
    GpuMesh& g = found->second;
    const int pass = depthOnly ? 1 : 0;
    glBindVertexArray(g.vao[pass]);
    // The pointers live in the vertex array and are moved only when the run starts elsewhere than
    // the last one drawn through it.
    if (g.pointedAt[pass] != run.firstInstance) {
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      PointInstanceAttributes(static_cast<size_t>(run.firstInstance));
      g.pointedAt[pass] = run.firstInstance;
    }
    if (!depthOnly) {
      if (flat != run.flat) glUniform1i(mu_[11], flat = run.flat ? 1 : 0);
      if (textured != (run.picture != 0)) glUniform1i(mu_[12], textured = run.picture ? 1 : 0);
      const GLuint picture = Picture(run.picture);
      if (texture != picture) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture = picture);
        // Pictures use unit 1 and the shadow map unit 2. Unit 0 is made active again because code
        // such as UpdateAtlas binds without choosing a unit.
        glActiveTexture(GL_TEXTURE0);
      }
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, run.count);
    ++calls;
    // 300 indices drawn for 4 instances count as 400 triangles.
    counts_.triangles += g.indexCount / 3 * run.count;
  }
  glBindVertexArray(0);
}

bool FrameDrawer::ShadowMapIsCurrent(const FramePacket& f) {
  // Depth from the sun depends only on the light's box and on where each caster's geometry is;
  // when neither changed since the map was drawn (a still camera over still scenery), the map
  // already holds this frame's depth and the pass is skipped.
  const auto same = [](const Mat4& a, const Mat4& b) { return std::memcmp(&a[0][0], &b[0][0], sizeof(Mat4)) == 0; };
  size_t casters = 0;
  for (const DrawRun& run : f.shadowRuns) casters += static_cast<size_t>(run.count);
  // Compared before the record is overwritten below. The call replaces the record whatever the
  // outcome, so a false result obliges the caller to run ShadowPass; otherwise the next frame
  // would trust a map that was never drawn.
  bool current = shadowDrawn_ && same(shadowLight_, f.lightMatrix) && shadowMeshes_.size() == casters;
  shadowLight_ = f.lightMatrix;
  shadowMeshes_.resize(casters);
  shadowPlaces_.resize(casters);
  size_t k = 0;
  for (const DrawRun& run : f.shadowRuns)
    for (int i = 0; i < run.count; ++i, ++k) {
      Mat4 place;
      std::memcpy(&place[0][0], f.instances[static_cast<size_t>(run.firstInstance + i)].model, sizeof(Mat4));
      // The loop does not stop at the first difference, because the remaining casters must still
      // be recorded. The same casters in another order count as changed, which costs one redraw
      // and nothing else.
      current = current && shadowMeshes_[k] == run.meshKey && same(shadowPlaces_[k], place);
      shadowMeshes_[k] = run.meshKey;
      shadowPlaces_[k] = place;
    }
  shadowDrawn_ = true;  // by this frame's pass when it was not current
  return current;
}

void FrameDrawer::ShadowPass(const FramePacket& f, int& calls) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, so lit surfaces do not speckle with
  // their own shadow. It is switched off again below, or it would shift the scene pass as well.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(du_, 1, GL_FALSE, &f.lightMatrix[0][0]);
  DrawInstanced(f.shadowRuns, true, calls);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws a single triangle without vertex data, so the vertex shader has to make the corners
// itself. The caller sets program, uniforms and textures first; the viewport follows the target,
// which lets the same call serve full, half and quarter sizes.
void FrameDrawer::FullScreen(const gl::Target& target, int& calls) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++calls;
}

void FrameDrawer::ScenePass(const FramePacket& f, int& calls) {
  const Environment& e = f.environment;
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  glViewport(0, 0, scene_.width, scene_.height);
  glDisable(GL_BLEND);
  // glClear obeys the depth mask, so writing must be on before the clear below.
  glDepthMask(GL_TRUE);
  glClearColor(e.clearColor.r, e.clearColor.g, e.clearColor.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (e.sky) {
    // With the depth test off nothing is written to depth either, so every mesh drawn later covers
    // the sky.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(sky_.program);
    const Mat4 inverse = glm::inverse(f.viewProjection);
    glUniformMatrix4fv(sky_.u[0], 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(sky_.u[1], 1, &e.skyTop[0]);
    glUniform3fv(sky_.u[2], 1, &e.skyHorizon[0]);
    glUniform3fv(sky_.u[3], 1, &e.skyGround[0]);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++calls;
  }
  if (f.sceneRuns.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glUseProgram(meshProgram_);
  glUniformMatrix4fv(mu_[0], 1, GL_FALSE, &f.viewProjection[0][0]);
  glUniformMatrix4fv(mu_[1], 1, GL_FALSE, &f.lightMatrix[0][0]);
  glUniform3fv(mu_[2], 1, &f.sunDirection[0]);
  glUniform3fv(mu_[3], 1, &f.sunColor[0]);
  // Hemisphere ambient: the sky's tint from above, a darker ground bounce from below.
  const Vec3 skyAmbient = e.ambientColor * e.ambientIntensity;
  const Vec3 groundAmbient = skyAmbient * 0.55f;
  glUniform3fv(mu_[4], 1, &skyAmbient[0]);
  glUniform3fv(mu_[5], 1, &groundAmbient[0]);
  glUniform3fv(mu_[6], 1, &f.eye[0]);
  glUniform3fv(mu_[7], 1, &e.fogColor[0]);
  // The third component is the on/off switch; the two distances are sent even when fog is off.
  glUniform3f(mu_[8], e.fogStart, e.fogEnd, e.fog ? 1.0f : 0.0f);
  // With no caster in the sun's box the map would be cleared depth, which lights every pixel:
  // the same as no shadows, so that pass is skipped.
  const bool shadows = !f.shadowRuns.empty();
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(mu_[9], 2);
  // Packs the size of one shadow texel, softness, strength and the on/off switch. A 2048 map gives
  // 1/2048; the zero guards the division when there is no map.
  glUniform4f(mu_[10], shadowSize_ ? 1.0f / static_cast<float>(shadowSize_) : 0.0f, f.quality.shadowSoftness, f.shadowStrength,
              shadows ? 1.0f : 0.0f);
  glUniform1i(mu_[13], 1);
  glUniform1i(mu_[14], std::clamp(f.quality.shadowTaps, 1, 12));
  DrawInstanced(f.sceneRuns, false, calls);
  glActiveTexture(GL_TEXTURE2);
  // The shadow map is rendered into again in a later frame and must not stay bound for reading by
  // then.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

const gl::Target& FrameDrawer::PostPasses(const FramePacket& p, int& calls) {
  // Each active effect reads the previous result and writes the other ping-pong target; the
  // last writes the frame when it has one, so no copy follows.
  const gl::Target* current = &scene_;
  // Counts with the same tests as the blocks below. If the two disagreed, next() would give frame_
  // to the wrong effect or to none.
  int left = (p.depthOfField.active && dof_.program) + (p.bloom.active && bloom_.program) +
             (p.colorGrading.active && grade_.program) + (p.vignette.active && vignette_.program);
  auto source = [&]() { return current->color; };
  // Must be called exactly once per effect, since it counts down. With bloom and vignette and a
  // frame_ target the path is scene_, ping_, frame_; without frame_ it ends in pong_. The target
  // being read is not handed out for writing.
  auto next = [&]() -> const gl::Target& {
    if (--left == 0 && frame_.ok()) return frame_;
    return current == &ping_ ? pong_ : ping_;
  };
  auto bindTexture = [](int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
  };
  // A scene 540 wide gives 0.5, so a blur covers the same share of the picture at any render
  // scale.
  const float px = static_cast<float>(scene_.width) / 1080.0f;  // effects are sized for a 1080-wide screen

  if (p.depthOfField.active && dof_.program) {
    // A blurred half-size copy, mixed in by how far each pixel is from the focus distance.
    glUseProgram(copy_.program);
    glUniform1i(copy_.u[0], 0);
    bindTexture(0, source());
    FullScreen(half0_, calls);
    glUseProgram(blur_.program);
    glUniform1i(blur_.u[0], 0);
    const float r = std::max(0.25f, p.depthOfField.maxBlur * px * 0.25f);
    // Each round blurs across into half1_ and then down into half0_, so the result is back in
    // half0_ for the mix. A maxBlur of 8 at 1080 wide gives steps of 2 texels.
    for (int k = 0; k < 2; ++k) {
      bindTexture(0, half0_.color);
      glUniform2f(blur_.u[1], r / static_cast<float>(half0_.width), 0.0f);
      FullScreen(half1_, calls);
      bindTexture(0, half1_.color);
      glUniform2f(blur_.u[1], 0.0f, r / static_cast<float>(half0_.height));
      FullScreen(half0_, calls);
    }
    const gl::Target& out = next();
    glUseProgram(dof_.program);
    glUniform1i(dof_.u[0], 0);
    glUniform1i(dof_.u[1], 1);
    glUniform1i(dof_.u[2], 2);
    glUniform2f(dof_.u[3], p.nearClip, p.farClip);
    glUniform2f(dof_.u[4], p.depthOfField.focusDistance, p.depthOfField.focusRange);
    bindTexture(0, source());
    bindTexture(1, half0_.color);
    // This depth is up to date only because Draw asks for it in the resolve when depth of field is
    // active.
    bindTexture(2, scene_.depth);
    FullScreen(out, calls);
    current = &out;
  }
  if (p.bloom.active && bloom_.program) {
    glUseProgram(bright_.program);
    glUniform1i(bright_.u[0], 0);
    glUniform1f(bright_.u[1], p.bloom.threshold);
    bindTexture(0, source());
    FullScreen(quarter0_, calls);
    glUseProgram(blur_.program);
    glUniform1i(blur_.u[0], 0);
    const float r = std::max(0.5f, p.bloom.radius * px * 1.5f);
    // The second round steps twice as far, for a wider glow from the same number of passes: a
    // radius of 1 at 1080 wide gives 1.5 and then 3 texels.
    for (int k = 0; k < 2; ++k) {
      bindTexture(0, quarter0_.color);
      glUniform2f(blur_.u[1], r * static_cast<float>(k + 1) / static_cast<float>(quarter0_.width), 0.0f);
      FullScreen(quarter1_, calls);
      bindTexture(0, quarter1_.color);
      glUniform2f(blur_.u[1], 0.0f, r * static_cast<float>(k + 1) / static_cast<float>(quarter0_.height));
      FullScreen(quarter0_, calls);
    }
    const gl::Target& out = next();
    glUseProgram(bloom_.program);
    glUniform1i(bloom_.u[0], 0);
    glUniform1i(bloom_.u[1], 1);
    glUniform1f(bloom_.u[2], p.bloom.intensity);
    bindTexture(0, source());
    bindTexture(1, quarter0_.color);
    FullScreen(out, calls);
    current = &out;
  }
  if (p.colorGrading.active && grade_.program) {
    const gl::Target& out = next();
    glUseProgram(grade_.program);
    glUniform1i(grade_.u[0], 0);
    glUniform1f(grade_.u[1], p.colorGrading.exposure);
    glUniform1f(grade_.u[2], p.colorGrading.contrast);
    glUniform1f(grade_.u[3], p.colorGrading.saturation);
    glUniform3fv(grade_.u[4], 1, &p.colorGrading.tint[0]);
    bindTexture(0, source());
    FullScreen(out, calls);
    current = &out;
  }
  if (p.vignette.active && vignette_.program) {
    const gl::Target& out = next();
    glUseProgram(vignette_.program);
    glUniform1i(vignette_.u[0], 0);
    glUniform1f(vignette_.u[1], p.vignette.intensity);
    // The lower bound keeps the falloff from reaching zero width.
    glUniform1f(vignette_.u[2], std::clamp(p.vignette.smoothness, 0.01f, 1.0f));
    glUniform3fv(vignette_.u[3], 1, &p.vignette.color[0]);
    glUniform1f(vignette_.u[4], static_cast<float>(scene_.width) / static_cast<float>(scene_.height));
    bindTexture(0, source());
    FullScreen(out, calls);
    current = &out;
  }
  // These textures are drawn into again next frame, so none may stay bound for reading. Going from
  // 2 down to 0 leaves unit 0 active.
  bindTexture(2, 0);
  bindTexture(1, 0);
  bindTexture(0, 0);
  return *current;
}


// ---- the frame -----------------------------------------------------------------------------

void FrameDrawer::Draw(FramePacket& f) {
  TakeUploads(f);
  EnsureTargets(f);
  // A world draws into the scene target; an interface alone into the frame (or the scene target
  // when that is the frame).
  if (f.world ? !scene_.ok() : !(frame_.ok() || scene_.ok())) return;
  int calls = 0;
  counts_.triangles = 0;
  if (f.world) {
    // Without a shadow map (the targets stepped down to a level without one) nothing casts.
    if (!shadowFbo_) f.shadowRuns.clear();
    gl::Stream(instanceVbo_, f.instances.data(), f.instances.size() * sizeof(MeshInstance), instanceCapacity_);
    if (!f.shadowRuns.empty() && !ShadowMapIsCurrent(f)) ShadowPass(f, calls);
    ScenePass(f, calls);
    calls += particles_->Draw(f);
    if (f.post) EnsurePostPrograms();
    const bool post = f.post && EnsurePostTargets();
    // Depth is read back only by depth of field.
    gl::Resolve(scene_, post && f.depthOfField.active);
    shown_ = &scene_;
    if (post) shown_ = &PostPasses(f, calls);
    if (frame_.ok() && shown_ != &frame_) {
      // The scene at its render scale, stretched to the screen.
      glDisable(GL_DEPTH_TEST);
      glUseProgram(copy_.program);
      glUniform1i(copy_.u[0], 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, shown_->color);
      FullScreen(frame_, calls);
      shown_ = &frame_;
    }
  } else {
    // Interface-only scenes (splash, menus) skip the 3D passes.
    const Vec4 clear = f.environment.clearColor;
    const gl::Target& display = frame_.ok() ? frame_ : scene_;
    glBindFramebuffer(GL_FRAMEBUFFER, display.resolveFbo);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shown_ = &display;
  }
  // The widgets at the screen's full resolution, over the finished image.
  glBindFramebuffer(GL_FRAMEBUFFER, shown_->resolveFbo);
  glViewport(0, 0, shown_->width, shown_->height);
  calls += widgets_->Draw(f.widgetVertices, f.widgetBatches, f.screen, atlas_, [this](uint32_t key) { return Picture(key); });
  if (present_) Present(f, calls);
  counts_.drawCalls = calls;
  if (present_) present_();
  // This frame submitted, the one before it must be drawn: without a window's swap to pace it
  // (offscreen), this thread would queue frame after frame ahead of the GPU, each holding its
  // commands in memory; one frame ahead still lets the two overlap.
  GLsync submitted = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (previousFrame_) {
    glClientWaitSync(previousFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    glDeleteSync(previousFrame_);
  }
  previousFrame_ = submitted;
}

void FrameDrawer::Present(const FramePacket& f, int& calls) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shown_->resolveFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const int x = static_cast<int>(f.presentOrigin.x), y = static_cast<int>(f.presentOrigin.y);
  // An offset image leaves part of the window uncovered, and that part is painted black first.
  // With x = 60, an image 1080 wide covers columns 60 to 1140.
  if (x != 0 || y != 0) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, shown_->width, shown_->height, x, y, x + shown_->width, y + shown_->height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++calls;
}

// Returns the last shown image as RGBA bytes, bottom row first as glReadPixels delivers it. It
// reads the resolved target, not the window, so it also works offscreen; the read stalls until the
// GPU has finished drawing. While `shown_` is null, a default target stands in for it.
std::vector<unsigned char> FrameDrawer::ReadFrame(int& width, int& height) const {
  static const gl::Target none;
  const gl::Target& f = shown_ ? *shown_ : none;
  width = f.width;
  height = f.height;
  std::vector<unsigned char> pixels(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
  if (!f.ok()) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, f.resolveFbo);
  // Rows are stored back to back, matching the width * height * 4 bytes reserved above.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return pixels;
}

}  // namespace flipstick
