#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_WARNINGS
#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/effects/camera_shake.h"
#include "platform/log/log.h"
#include "platform/content/content_library.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/font.h"
#include "platform/render/gl.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_pass.h"
#include "platform/render/pictures.h"
#include "platform/render/post_process.h"
#include "platform/render/quality.h"
#include "platform/render/shaders.h"
#include "platform/render/view_volume.h"
#include "platform/render/widget_pass.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {

// Writes all of `bytes` to `path`, checking every step: a full disk or a device that refuses
// (/dev/full) is an error, and a cut regular file is removed rather than left as a broken PNG.
std::string WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  if (path.empty() || path.find('\0') != std::string::npos) return "the path is empty or holds a NUL character";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write \"" + path + "\": " + std::strerror(errno);
  size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
  struct stat info{};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  if (regular) unlink(path.c_str());
  return "cannot write \"" + path + "\": " + std::strerror(error);
}

struct GpuMesh {
  // One vertex array per pass (scene, shadow), each pointing its instance attributes at the
  // first instance it drew last: a still scene lays its instances out the same every frame, so
  // most draws need no pointing again.
  GLuint vao[2] = {0, 0};
  GLint pointedAt[2] = {0, 0};
  GLuint vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

struct Instance {
  float model[16];
  float color[4];
  float normal[9];  // inverse transpose of the model's 3 x 3, once per object rather than per vertex
};

// The per-instance attributes after the mesh's own three: model columns, colour, normal columns.
constexpr GLuint kInstanceAttributes = 8;
void PointInstanceAttributes(size_t first) {
  const auto at = [first](size_t offset) { return reinterpret_cast<const void*>(first * sizeof(Instance) + offset); };
  for (GLuint a = 0; a < 5; ++a) glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(a * 16));
  for (GLuint a = 0; a < 3; ++a)
    glVertexAttribPointer(8 + a, 3, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, normal) + a * 12));
}

struct DrawItem {
  uint64_t sortKey;  // material first (texture, shading), then geometry
  uint64_t meshKey;
  GLuint texture;
  bool flat;
  bool castShadows;
  const RenderMesh* mesh;
  Box bounds;  // in the world
  Instance instance;
};

// Instances of one geometry (and, in the scene pass, one material) drawn by one call.
struct DrawRun {
  const DrawItem* item;  // the first; the others share what the run draws with
  GLint firstInstance;
  GLsizei count;
};

// Uniform locations of a full-screen pass.
struct Pass {
  GLuint program = 0;
  GLint u[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace

struct Renderer::Impl {
  explicit Impl(Engine& e)
      : engine(e), pictures(e.content().dir() / "pictures"), widgets(atlas, pictures) {}
  ~Impl();
  bool Init();
  void EnsureTargets(Vec2 screen);
  bool EnsurePostTargets();
  void ReleaseTargets();
  void Gather();
  Mat4 CameraViewProjection(const Camera& camera) const;
  Mat4 LightMatrix(const Camera& camera, const Light& sun) const;
  void Batch(bool shadows);
  GpuMesh& Upload(uint64_t key, const RenderMesh& mesh);
  void DrawInstanced(const std::vector<DrawRun>& runs, bool depthOnly, int& calls);
  int triangles = 0;  // of the frame's mesh draws
  bool ShadowMapIsCurrent();
  void ShadowPass(int& calls);
  void ScenePass(const Camera* camera, const Light* sun, int& calls);
  const gl::Target& PostPasses(const Camera& camera, const PostProcessProfile& profile, int& calls);
  void FullScreen(const Pass& pass, const gl::Target& target, int& calls);
  const Environment& environment();

  Engine& engine;
  GlyphAtlas atlas;
  Pictures pictures;
  WidgetPass widgets;
  ParticlePass particles;

  GLuint meshProgram = 0, depthProgram = 0;
  GLint mu[24];
  GLint du = -1;
  Pass sky, copy, blur, bright, bloom, dof, grade, vignette;
  GLuint emptyVao = 0, instanceVbo = 0;
  size_t instanceCapacity = 0;

  // The scene at the render scale; the frame at the screen's size only when that differs (else
  // the scene target is the frame); the post-processing targets only once an effect runs.
  gl::Target scene, frame, ping, pong, half0, half1, quarter0, quarter1;
  const gl::Target* shown = nullptr;  // what the last frame ended in: widgets, screenshots, window
  GLsync previousFrame = nullptr;     // done when the GPU has drawn the frame before this one
  gl::Target shadow;
  GLuint shadowFbo = 0, shadowTexture = 0;
  int shadowSize = 0;
  Vec2 builtFor{0.0f};
  unsigned builtGeneration = ~0u;
  int samples = 0;
  int maxSamples = 0;
  bool warnedSamples = false;

  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> casters;
  std::vector<DrawRun> sceneRuns, shadowRuns;
  std::vector<Instance> instances;
  // What the shadow map holds: drawn with this light matrix, these geometries at these places.
  bool shadowDrawn = false;
  Mat4 shadowLight{0.0f};
  std::vector<uint64_t> shadowMeshes;
  std::vector<Mat4> shadowPlaces;
  std::vector<MeshRenderer*> renderers;
  std::vector<Light*> lights;
  std::vector<PostProcessProfile*> profiles;
  Mat4 viewProjection{1.0f}, lightMatrix{1.0f};

  const Scene* envScene = nullptr;
  Environment env;
};

Renderer::Impl::~Impl() {
  if (previousFrame) glDeleteSync(previousFrame);
  ReleaseTargets();
  for (auto& [key, m] : meshes) {
    glDeleteVertexArrays(2, m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (GLuint p : {meshProgram, depthProgram, sky.program, copy.program, blur.program, bright.program, bloom.program,
                   dof.program, grade.program, vignette.program})
    if (p) glDeleteProgram(p);
  if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
  if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
}

bool Renderer::Impl::Init() {
  atlas.Open();
  meshProgram = gl::Program("mesh", shaders::kMeshVertex, shaders::kMeshFragment);
  depthProgram = gl::Program("shadow", shaders::kDepthVertex, shaders::kDepthFragment);
  auto pass = [](const char* name, const char* fragment, std::initializer_list<const char*> uniforms) {
    Pass p;
    p.program = gl::Program(name, shaders::kScreenVertex, fragment);
    int i = 0;
    for (const char* u : uniforms) p.u[i++] = p.program ? gl::Uniform(p.program, u) : -1;
    return p;
  };
  sky = pass("sky", shaders::kSkyFragment, {"u_inverseViewProjection", "u_top", "u_horizon", "u_ground"});
  copy = pass("copy", shaders::kCopyFragment, {"u_source"});
  blur = pass("blur", shaders::kBlurFragment, {"u_source", "u_direction"});
  bright = pass("bright", shaders::kBrightFragment, {"u_source", "u_threshold"});
  bloom = pass("bloom", shaders::kBloomFragment, {"u_source", "u_bloom", "u_intensity"});
  dof = pass("depth of field", shaders::kDepthOfFieldFragment, {"u_source", "u_blurred", "u_depth", "u_clip", "u_focus"});
  grade = pass("colour grading", shaders::kGradeFragment, {"u_source", "u_exposure", "u_contrast", "u_saturation", "u_tint"});
  vignette = pass("vignette", shaders::kVignetteFragment, {"u_source", "u_intensity", "u_smoothness", "u_color", "u_aspect"});
  if (!meshProgram || !depthProgram || !sky.program || !copy.program || !widgets.ok() || !particles.ok()) return false;
  const char* names[] = {"u_viewProjection", "u_light", "u_sunDirection", "u_sunColor", "u_skyAmbient",
                         "u_groundAmbient", "u_cameraPosition", "u_fogColor", "u_fog", "u_shadowMap",
                         "u_shadow", "u_flat", "u_textured", "u_texture", "u_shadowTaps"};
  for (int i = 0; i < 15; ++i) mu[i] = gl::Uniform(meshProgram, names[i]);
  du = gl::Uniform(depthProgram, "u_light");
  glGenVertexArrays(1, &emptyVao);
  glGenBuffers(1, &instanceVbo);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  items.reserve(512);
  casters.reserve(512);
  sceneRuns.reserve(256);
  shadowRuns.reserve(256);
  instances.reserve(1024);
  renderers.reserve(512);
  lights.reserve(8);
  profiles.reserve(4);
  shadowMeshes.reserve(512);
  shadowPlaces.reserve(512);
  return true;
}

void Renderer::Impl::ReleaseTargets() {
  for (gl::Target* t : {&scene, &ping, &pong, &half0, &half1, &quarter0, &quarter1, &frame}) gl::Release(*t);
  shown = nullptr;
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (shadowTexture) glDeleteTextures(1, &shadowTexture);
  shadowFbo = shadowTexture = 0;
  shadowSize = 0;
  shadowDrawn = false;
}

void Renderer::Impl::EnsureTargets(Vec2 screen) {
  if (screen == builtFor && builtGeneration == Quality::generation() && scene.ok()) return;
  for (;;) {
    ReleaseTargets();
    const QualityLevel& q = Quality::current();
    const int sw = std::max(1, static_cast<int>(screen.x)), sh = std::max(1, static_cast<int>(screen.y));
    const int w = std::max(1, static_cast<int>(std::lround(screen.x * q.renderScale)));
    const int h = std::max(1, static_cast<int>(std::lround(screen.y * q.renderScale)));
    samples = q.msaaSamples > 1 ? std::min(q.msaaSamples, maxSamples) : 0;
    if (q.msaaSamples > 1 && samples < q.msaaSamples && !warnedSamples) {
      warnedSamples = true;
      log::Info("multisampling limited to ", samples, "x by this GPU");
    }
    scene = gl::MakeTarget(w, h, true, samples);
    if (w != sw || h != sh) frame = gl::MakeTarget(sw, sh, false);
    bool ok = scene.ok() && (frame.ok() || (w == sw && h == sh));
    if (ok && q.shadows) {
      shadowSize = q.shadowMapSize;
      shadowTexture = gl::Texture(shadowSize, shadowSize, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glGenFramebuffers(1, &shadowFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    builtFor = screen;
    if (ok || Quality::level() == 0) {
      builtGeneration = Quality::generation();
      if (!ok) log::Error("render targets of ", sw, "x", sh, " could not be made");
      return;
    }
    // A weaker GPU: step down until the targets fit.
    log::Info("quality \"", q.name, "\" is not supported here: using \"",
              Quality::levels()[static_cast<size_t>(Quality::level() - 1)].name, "\"");
    Quality::SetLevel(Quality::level() - 1);
  }
}

bool Renderer::Impl::EnsurePostTargets() {
  if (ping.ok()) return true;
  const int w = scene.width, h = scene.height;
  ping = gl::MakeTarget(w, h, false);
  pong = gl::MakeTarget(w, h, false);
  half0 = gl::MakeTarget(std::max(1, w / 2), std::max(1, h / 2), false);
  half1 = gl::MakeTarget(std::max(1, w / 2), std::max(1, h / 2), false);
  quarter0 = gl::MakeTarget(std::max(1, w / 4), std::max(1, h / 4), false);
  quarter1 = gl::MakeTarget(std::max(1, w / 4), std::max(1, h / 4), false);
  if (ping.ok() && pong.ok() && half0.ok() && half1.ok() && quarter0.ok() && quarter1.ok()) return true;
  log::Error("post-processing targets of ", w, "x", h, " could not be made: effects off");
  for (gl::Target* t : {&ping, &pong, &half0, &half1, &quarter0, &quarter1}) gl::Release(*t);
  return false;
}

const Environment& Renderer::Impl::environment() {
  const Scene* s = &engine.activeScene();
  if (s != envScene) {
    env = ReadEnvironment(s->environment());
    envScene = s;
  }
  return env;
}

GpuMesh& Renderer::Impl::Upload(uint64_t key, const RenderMesh& mesh) {
  auto it = meshes.find(key);
  if (it != meshes.end()) return it->second;
  GpuMesh g;
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(RenderVertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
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
    if (vao == g.vao[0]) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                   GL_STATIC_DRAW);
    } else {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    // Per-instance model matrix and colour come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 3; a < 3 + kInstanceAttributes; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    PointInstanceAttributes(0);
  }
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  return meshes.emplace(key, g).first->second;
}

void Renderer::Impl::Gather() {
  items.clear();
  renderers.clear();
  engine.FindObjectsOfType(renderers);
  for (MeshRenderer* r : renderers) {
    if (!r->enabled()) continue;
    const RenderMesh* mesh = r->renderMesh();
    if (!mesh || mesh->indices.empty()) continue;
    DrawItem item;
    item.texture = r->texture.empty() ? 0 : pictures.Get(r->texture);
    item.flat = r->shading == Shading::Flat;
    item.meshKey = r->meshKey();
    item.castShadows = r->castShadows;
    item.mesh = mesh;
    item.sortKey = (static_cast<uint64_t>(item.texture) << 40) ^ (item.flat ? 1ull << 39 : 0) ^ (item.meshKey & ((1ull << 39) - 1));
    const Mat4 m = r->transform().localToWorld();
    item.bounds = TransformBox(mesh->bounds, m);
    std::memcpy(item.instance.model, &m[0][0], sizeof item.instance.model);
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(m));
    std::memcpy(item.instance.normal, &normal[0][0], sizeof item.instance.normal);
    std::memcpy(item.instance.color, &r->color[0], sizeof item.instance.color);
    items.push_back(item);
  }
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.meshKey < b.meshKey;
  });
}

Mat4 Renderer::Impl::CameraViewProjection(const Camera& camera) const {
  const float aspect = static_cast<float>(scene.width) / static_cast<float>(scene.height);
  // A camera shake moves only the drawn view.
  const CameraShake* shake = camera.GetComponent<CameraShake>();
  const Mat4 view = shake && shake->enabled() ? shake->Apply(camera.ViewMatrix()) : camera.ViewMatrix();
  return camera.ProjectionMatrix(aspect) * view;
}

Mat4 Renderer::Impl::LightMatrix(const Camera& camera, const Light& sun) const {
  // An orthographic box along the sun over the stretch in front of the camera, snapped to
  // whole texels so shadow edges do not crawl as the camera moves.
  const float extent = std::max(5.0f, sun.shadowDistance);
  Vec3 dir = glm::normalize(sun.direction());
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Vec3 center = camera.transform().position() + camera.transform().forward() * (extent * 0.6f);
  const Mat4 view = glm::lookAt(Vec3(0.0f), dir, up);
  Vec4 lc = view * Vec4(center, 1.0f);
  const float texel = 2.0f * extent / static_cast<float>(shadowSize);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  const Mat4 proj = glm::ortho(lc.x - extent, lc.x + extent, lc.y - extent, lc.y + extent, -lc.z - extent * 3.0f, -lc.z + extent * 3.0f);
  return proj * view;
}

void Renderer::Impl::Batch(bool shadows) {
  // Each pass draws only what its view volume may see: the camera's for the scene, the sun's
  // box for the shadow map. Their instances go into one buffer, uploaded once.
  instances.clear();
  sceneRuns.clear();
  shadowRuns.clear();
  const auto add = [this](std::vector<DrawRun>& runs, const DrawItem& item, bool sameRun) {
    if (!runs.empty() && sameRun) ++runs.back().count;
    else runs.push_back({&item, static_cast<GLint>(instances.size()), 1});
    instances.push_back(item.instance);
  };
  const ViewVolume camera(viewProjection);
  for (const DrawItem& item : items) {
    if (!camera.MaySee(item.bounds)) continue;
    const DrawItem* last = sceneRuns.empty() ? nullptr : sceneRuns.back().item;
    add(sceneRuns, item, last && last->meshKey == item.meshKey && last->texture == item.texture && last->flat == item.flat);
  }
  if (shadows) {
    // Depth needs no material: casters of one geometry draw together whatever their colour or
    // texture. Their order does not change the nearest depth the map keeps.
    const ViewVolume light(lightMatrix);
    casters.clear();
    for (const DrawItem& item : items)
      if (item.castShadows && light.MaySee(item.bounds)) casters.push_back(&item);
    std::sort(casters.begin(), casters.end(), [](const DrawItem* a, const DrawItem* b) {
      return a->meshKey != b->meshKey ? a->meshKey < b->meshKey : a < b;
    });
    for (const DrawItem* item : casters)
      add(shadowRuns, *item, !shadowRuns.empty() && shadowRuns.back().item->meshKey == item->meshKey);
  }
  gl::Stream(instanceVbo, instances.data(), instances.size() * sizeof(Instance), instanceCapacity);
}

void Renderer::Impl::DrawInstanced(const std::vector<DrawRun>& runs, bool depthOnly, int& calls) {
  int flat = -1, textured = -1;
  GLuint texture = ~0u;
  for (const DrawRun& run : runs) {
    const DrawItem& first = *run.item;
    GpuMesh& g = Upload(first.meshKey, *first.mesh);
    const int pass = depthOnly ? 1 : 0;
    glBindVertexArray(g.vao[pass]);
    if (g.pointedAt[pass] != run.firstInstance) {
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      PointInstanceAttributes(static_cast<size_t>(run.firstInstance));
      g.pointedAt[pass] = run.firstInstance;
    }
    if (!depthOnly) {
      if (flat != first.flat) glUniform1i(mu[11], flat = first.flat ? 1 : 0);
      if (textured != (first.texture != 0)) glUniform1i(mu[12], textured = first.texture ? 1 : 0);
      if (texture != first.texture) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture = first.texture);
        glActiveTexture(GL_TEXTURE0);
      }
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, run.count);
    ++calls;
    triangles += g.indexCount / 3 * run.count;
  }
  glBindVertexArray(0);
}

bool Renderer::Impl::ShadowMapIsCurrent() {
  // Depth from the sun depends only on the light's box and on where each caster's geometry is;
  // when neither changed since the map was drawn (a still camera over still scenery), the map
  // already holds this frame's depth and the pass is skipped.
  const auto same = [](const Mat4& a, const Mat4& b) { return std::memcmp(&a[0][0], &b[0][0], sizeof(Mat4)) == 0; };
  size_t casters = 0;
  for (const DrawRun& run : shadowRuns) casters += static_cast<size_t>(run.count);
  bool current = shadowDrawn && same(shadowLight, lightMatrix) && shadowMeshes.size() == casters;
  shadowLight = lightMatrix;
  shadowMeshes.resize(casters);
  shadowPlaces.resize(casters);
  size_t k = 0;
  for (const DrawRun& run : shadowRuns)
    for (GLsizei i = 0; i < run.count; ++i, ++k) {
      Mat4 place;
      std::memcpy(&place[0][0], instances[static_cast<size_t>(run.firstInstance + i)].model, sizeof(Mat4));
      current = current && shadowMeshes[k] == run.item->meshKey && same(shadowPlaces[k], place);
      shadowMeshes[k] = run.item->meshKey;
      shadowPlaces[k] = place;
    }
  shadowDrawn = true;  // by this frame's pass when it was not current
  return current;
}

void Renderer::Impl::ShadowPass(int& calls) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram);
  glUniformMatrix4fv(du, 1, GL_FALSE, &lightMatrix[0][0]);
  DrawInstanced(shadowRuns, true, calls);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::FullScreen(const Pass& pass, const gl::Target& target, int& calls) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  (void)pass;
  ++calls;
}

void Renderer::Impl::ScenePass(const Camera* camera, const Light* sun, int& calls) {
  const Environment& e = environment();
  glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
  glViewport(0, 0, scene.width, scene.height);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glClearColor(e.clearColor.r, e.clearColor.g, e.clearColor.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) return;
  if (e.sky) {
    glDisable(GL_DEPTH_TEST);
    glUseProgram(sky.program);
    const Mat4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(sky.u[0], 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(sky.u[1], 1, &e.skyTop[0]);
    glUniform3fv(sky.u[2], 1, &e.skyHorizon[0]);
    glUniform3fv(sky.u[3], 1, &e.skyGround[0]);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++calls;
  }
  if (sceneRuns.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glUseProgram(meshProgram);
  glUniformMatrix4fv(mu[0], 1, GL_FALSE, &viewProjection[0][0]);
  glUniformMatrix4fv(mu[1], 1, GL_FALSE, &lightMatrix[0][0]);
  const Vec3 sunDir = sun ? glm::normalize(sun->direction()) : glm::normalize(Vec3(-0.3f, -0.8f, 0.5f));
  const Vec3 sunColor = sun ? Vec3(sun->color) * sun->intensity : Vec3(0.9f);
  glUniform3fv(mu[2], 1, &sunDir[0]);
  glUniform3fv(mu[3], 1, &sunColor[0]);
  // Hemisphere ambient: the sky's tint from above, a darker ground bounce from below.
  const Vec3 skyAmbient = e.ambientColor * e.ambientIntensity;
  const Vec3 groundAmbient = skyAmbient * 0.55f;
  glUniform3fv(mu[4], 1, &skyAmbient[0]);
  glUniform3fv(mu[5], 1, &groundAmbient[0]);
  const Vec3 eye = camera->transform().position();
  glUniform3fv(mu[6], 1, &eye[0]);
  glUniform3fv(mu[7], 1, &e.fogColor[0]);
  glUniform3f(mu[8], e.fogStart, e.fogEnd, e.fog ? 1.0f : 0.0f);
  // With no caster in the sun's box the map would be cleared depth, which lights every pixel:
  // the same as no shadows, so that pass is skipped.
  const bool shadows = !shadowRuns.empty();
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : 0);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(mu[9], 2);
  glUniform4f(mu[10], shadowSize ? 1.0f / static_cast<float>(shadowSize) : 0.0f, Quality::current().shadowSoftness,
              sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f, shadows ? 1.0f : 0.0f);
  glUniform1i(mu[13], 1);
  glUniform1i(mu[14], std::clamp(Quality::current().shadowTaps, 1, 12));
  DrawInstanced(sceneRuns, false, calls);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

const gl::Target& Renderer::Impl::PostPasses(const Camera& camera, const PostProcessProfile& p, int& calls) {
  // Each active effect reads the previous result and writes the other ping-pong target; the
  // last writes the frame when it has one, so no copy follows.
  const gl::Target* current = &scene;
  int left = (p.depthOfField.active && dof.program) + (p.bloom.active && bloom.program) +
             (p.colorGrading.active && grade.program) + (p.vignette.active && vignette.program);
  auto source = [&]() { return current->color; };
  auto next = [&]() -> const gl::Target& {
    if (--left == 0 && frame.ok()) return frame;
    return current == &ping ? pong : ping;
  };
  auto bindTexture = [](int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
  };
  const float px = static_cast<float>(scene.width) / 1080.0f;  // effects are sized for a 1080-wide screen

  if (p.depthOfField.active && dof.program) {
    // A blurred half-size copy, mixed in by how far each pixel is from the focus distance.
    glUseProgram(copy.program);
    glUniform1i(copy.u[0], 0);
    bindTexture(0, source());
    FullScreen(copy, half0, calls);
    glUseProgram(blur.program);
    glUniform1i(blur.u[0], 0);
    const float r = std::max(0.25f, p.depthOfField.maxBlur * px * 0.25f);
    for (int k = 0; k < 2; ++k) {
      bindTexture(0, half0.color);
      glUniform2f(blur.u[1], r / static_cast<float>(half0.width), 0.0f);
      FullScreen(blur, half1, calls);
      bindTexture(0, half1.color);
      glUniform2f(blur.u[1], 0.0f, r / static_cast<float>(half0.height));
      FullScreen(blur, half0, calls);
    }
    const gl::Target& out = next();
    glUseProgram(dof.program);
    glUniform1i(dof.u[0], 0);
    glUniform1i(dof.u[1], 1);
    glUniform1i(dof.u[2], 2);
    glUniform2f(dof.u[3], camera.nearClipPlane, camera.farClipPlane);
    glUniform2f(dof.u[4], p.depthOfField.focusDistance, p.depthOfField.focusRange);
    bindTexture(0, source());
    bindTexture(1, half0.color);
    bindTexture(2, scene.depth);
    FullScreen(dof, out, calls);
    current = &out;
  }
  if (p.bloom.active && bloom.program) {
    glUseProgram(bright.program);
    glUniform1i(bright.u[0], 0);
    glUniform1f(bright.u[1], p.bloom.threshold);
    bindTexture(0, source());
    FullScreen(bright, quarter0, calls);
    glUseProgram(blur.program);
    glUniform1i(blur.u[0], 0);
    const float r = std::max(0.5f, p.bloom.radius * px * 1.5f);
    for (int k = 0; k < 2; ++k) {
      bindTexture(0, quarter0.color);
      glUniform2f(blur.u[1], r * static_cast<float>(k + 1) / static_cast<float>(quarter0.width), 0.0f);
      FullScreen(blur, quarter1, calls);
      bindTexture(0, quarter1.color);
      glUniform2f(blur.u[1], 0.0f, r * static_cast<float>(k + 1) / static_cast<float>(quarter0.height));
      FullScreen(blur, quarter0, calls);
    }
    const gl::Target& out = next();
    glUseProgram(bloom.program);
    glUniform1i(bloom.u[0], 0);
    glUniform1i(bloom.u[1], 1);
    glUniform1f(bloom.u[2], p.bloom.intensity);
    bindTexture(0, source());
    bindTexture(1, quarter0.color);
    FullScreen(bloom, out, calls);
    current = &out;
  }
  if (p.colorGrading.active && grade.program) {
    const gl::Target& out = next();
    glUseProgram(grade.program);
    glUniform1i(grade.u[0], 0);
    glUniform1f(grade.u[1], p.colorGrading.exposure);
    glUniform1f(grade.u[2], p.colorGrading.contrast);
    glUniform1f(grade.u[3], p.colorGrading.saturation);
    glUniform3fv(grade.u[4], 1, &p.colorGrading.tint[0]);
    bindTexture(0, source());
    FullScreen(grade, out, calls);
    current = &out;
  }
  if (p.vignette.active && vignette.program) {
    const gl::Target& out = next();
    glUseProgram(vignette.program);
    glUniform1i(vignette.u[0], 0);
    glUniform1f(vignette.u[1], p.vignette.intensity);
    glUniform1f(vignette.u[2], std::clamp(p.vignette.smoothness, 0.01f, 1.0f));
    glUniform3fv(vignette.u[3], 1, &p.vignette.color[0]);
    glUniform1f(vignette.u[4], static_cast<float>(scene.width) / static_cast<float>(scene.height));
    bindTexture(0, source());
    FullScreen(vignette, out, calls);
    current = &out;
  }
  bindTexture(2, 0);
  bindTexture(1, 0);
  bindTexture(0, 0);
  return *current;
}

// ---- the system ----------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(Engine& engine) {
  std::unique_ptr<Renderer> r(new Renderer(engine));
  if (!r->impl_->Init()) {
    log::Error("the renderer's shaders did not build on this GPU");
    return nullptr;
  }
  return r;
}

void Renderer::SceneUnloading(Scene&) { impl_->envScene = nullptr; }

void Renderer::Render() {
  Impl& m = *impl_;
  const Vec2 screen = m.engine.screenSize();
  m.EnsureTargets(screen);
  if (!m.scene.ok()) return;
  int calls = 0;
  m.triangles = 0;
  Camera* camera = Camera::main(m.engine);
  m.lights.clear();
  m.engine.FindObjectsOfType(m.lights);
  Light* sun = nullptr;
  for (Light* l : m.lights)
    if (l->enabled()) {
      sun = l;
      break;
    }
  if (camera) {
    m.Gather();
    m.viewProjection = m.CameraViewProjection(*camera);
    const bool shadows = sun && sun->shadows && m.shadowFbo;
    if (shadows) m.lightMatrix = m.LightMatrix(*camera, *sun);
    m.Batch(shadows);
    if (!m.shadowRuns.empty() && !m.ShadowMapIsCurrent()) m.ShadowPass(calls);
    m.ScenePass(camera, sun, calls);
    calls += m.particles.Draw(m.engine, *camera, m.viewProjection);

    m.profiles.clear();
    m.engine.FindObjectsOfType(m.profiles);
    const PostProcessProfile* profile = nullptr;
    for (const PostProcessProfile* p : m.profiles)
      if (p->enabled()) {
        profile = p;
        break;
      }
    const bool post = profile && Quality::current().postProcessing &&
                      (profile->depthOfField.active || profile->bloom.active || profile->colorGrading.active ||
                       profile->vignette.active) &&
                      m.EnsurePostTargets();
    // Depth is read back only by depth of field.
    gl::Resolve(m.scene, post && profile->depthOfField.active);
    m.shown = &m.scene;
    if (post) m.shown = &m.PostPasses(*camera, *profile, calls);
    if (m.frame.ok() && m.shown != &m.frame) {
      // The scene at its render scale, stretched to the screen.
      glDisable(GL_DEPTH_TEST);
      glUseProgram(m.copy.program);
      glUniform1i(m.copy.u[0], 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, m.shown->color);
      m.FullScreen(m.copy, m.frame, calls);
      m.shown = &m.frame;
    }
  } else {
    // Interface-only scenes (splash, menus) skip the 3D passes.
    m.items.clear();
    m.sceneRuns.clear();
    m.shadowRuns.clear();
    const Vec4 clear = m.environment().clearColor;
    const gl::Target& display = m.frame.ok() ? m.frame : m.scene;
    glBindFramebuffer(GL_FRAMEBUFFER, display.resolveFbo);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m.shown = &display;
  }
  // The widgets at the screen's full resolution, over the finished image.
  glBindFramebuffer(GL_FRAMEBUFFER, m.shown->resolveFbo);
  glViewport(0, 0, m.shown->width, m.shown->height);
  const int widgetCalls = m.widgets.Draw(m.engine, screen);
  calls += widgetCalls;
  m.pictures.EndFrame(m.engine.activeScene().name());

  if (present_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.shown->resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const int x = static_cast<int>(presentOrigin_.x), y = static_cast<int>(presentOrigin_.y);
    if (x != 0 || y != 0) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, m.shown->width, m.shown->height, x, y, x + m.shown->width, y + m.shown->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++calls;
  }

  stats_.drawCalls = calls;
  stats_.triangles = m.triangles;
  stats_.meshes = 0;
  for (const DrawRun& run : m.sceneRuns) stats_.meshes += run.count;
  stats_.widgetCalls = widgetCalls;
  stats_.particles = camera ? m.particles.drawn() : 0;
  stats_.qualityLevel = Quality::level();
  if (present_) present_();
  // This frame submitted, the one before it must be drawn: without a window's swap to pace it
  // (offscreen), the CPU would queue frame after frame ahead of the GPU, each holding its
  // commands in memory; one frame ahead still lets the two overlap.
  GLsync submitted = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (m.previousFrame) {
    glClientWaitSync(m.previousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    glDeleteSync(m.previousFrame);
  }
  m.previousFrame = submitted;
}

std::vector<unsigned char> Renderer::ReadFrame(int& width, int& height) const {
  static const gl::Target none;
  const gl::Target& f = impl_->shown ? *impl_->shown : none;
  width = f.width;
  height = f.height;
  std::vector<unsigned char> pixels(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
  if (!f.ok()) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, f.resolveFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return pixels;
}

void Renderer::Finish() const { glFinish(); }

std::string Renderer::Screenshot(const std::string& path) const {
  if (!impl_->shown) return "nothing has been drawn yet";
  int w = 0, h = 0;
  const std::vector<unsigned char> pixels = ReadFrame(w, h);
  // PNG rows go top first; GL's go bottom first. The frame is opaque.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(flipped.data() + static_cast<size_t>(y) * row, pixels.data() + static_cast<size_t>(h - 1 - y) * row, row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  std::vector<unsigned char> png;
  const auto append = [](void* out, void* data, int size) {
    auto* bytes = static_cast<unsigned char*>(data);
    static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(), bytes,
                                                          bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, flipped.data(), static_cast<int>(row))) return "cannot encode the frame";
  return WriteWholeFile(path, png);
}

}  // namespace flipstick
