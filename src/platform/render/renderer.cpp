#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_WARNINGS
#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/content/content_library.h"
#include "platform/effects/camera_shake.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/frame_drawer.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_pass.h"
#include "platform/render/pictures.h"
#include "platform/render/post_process.h"
#include "platform/render/render_thread.h"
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

// A mesh renderer as this frame draws it.
struct DrawItem {
  uint64_t sortKey;  // material first (picture, shading), then geometry
  uint64_t meshKey;
  uint32_t picture;
  bool flat;
  bool castShadows;
  const std::shared_ptr<const RenderMesh>* mesh;  // the renderer's, for this frame only
  Box bounds;  // in the world
  MeshInstance instance;
};

}  // namespace

// The game thread's half: what it reads from the scene each frame, and the render thread it
// hands the frames to.
struct Renderer::Impl {
  explicit Impl(Engine& e)
      : engine(e),
        pictures(e.content().dir() / "pictures"),
        widgets(atlas, pictures),
        thread([this](FramePacket& frame) { drawer.Draw(frame); }) {
    items.reserve(512);
    casters.reserve(512);
    renderers.reserve(512);
    lights.reserve(8);
    profiles.reserve(4);
    emitters.reserve(32);
  }
  void Collect(FramePacket& frame);
  void Gather();
  Mat4 CameraViewProjection(const Camera& camera, Vec2 sceneSize) const;
  Mat4 LightMatrix(const Camera& camera, const Light& sun, int shadowSize) const;
  void Batch(FramePacket& frame, bool shadows);
  const Environment& environment();
  // Waits until the render thread has drawn every submitted frame.
  void WaitDrawn() const { thread.Run(noJob); }

  Engine& engine;
  GlyphAtlas atlas;
  Pictures pictures;
  WidgetPass widgets;

  std::vector<MeshRenderer*> renderers;
  std::vector<Light*> lights;
  std::vector<PostProcessProfile*> profiles;
  std::vector<ParticleEmitter*> emitters;
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> casters;
  std::unordered_set<uint64_t> meshesSent;  // meshes the render thread has been given
  const Scene* envScene = nullptr;
  Environment env;
  mutable RenderStats stats;
  RenderStats collected;  // the game thread's counts of the last submitted frame

  const std::function<void()> noJob = [] {};
  const std::function<void()> finishJob = [this] { drawer.Finish(); };
  // Declared last: its thread starts with the object and stops before the rest goes.
  FrameDrawer drawer;
  mutable RenderThread thread;
};

const Environment& Renderer::Impl::environment() {
  const Scene* s = &engine.activeScene();
  if (s != envScene) {
    env = ReadEnvironment(s->environment());
    envScene = s;
  }
  return env;
}

void Renderer::Impl::Gather() {
  items.clear();
  renderers.clear();
  engine.FindObjectsOfType(renderers);
  for (MeshRenderer* r : renderers) {
    if (!r->enabled()) continue;
    const std::shared_ptr<const RenderMesh>& mesh = r->sharedMesh();
    if (!mesh || mesh->indices.empty()) continue;
    DrawItem item;
    item.picture = r->texture.empty() ? 0 : pictures.Get(r->texture);
    item.flat = r->shading == Shading::Flat;
    item.meshKey = r->meshKey();
    item.castShadows = r->castShadows;
    item.mesh = &mesh;
    item.sortKey = (static_cast<uint64_t>(item.picture) << 40) ^ (item.flat ? 1ull << 39 : 0) ^ (item.meshKey & ((1ull << 39) - 1));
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

Mat4 Renderer::Impl::CameraViewProjection(const Camera& camera, Vec2 sceneSize) const {
  const float aspect = sceneSize.x / sceneSize.y;
  // A camera shake moves only the drawn view.
  const CameraShake* shake = camera.GetComponent<CameraShake>();
  const Mat4 view = shake && shake->enabled() ? shake->Apply(camera.ViewMatrix()) : camera.ViewMatrix();
  return camera.ProjectionMatrix(aspect) * view;
}

Mat4 Renderer::Impl::LightMatrix(const Camera& camera, const Light& sun, int shadowSize) const {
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

void Renderer::Impl::Batch(FramePacket& frame, bool shadows) {
  // Each pass draws only what its view volume may see: the camera's for the scene, the sun's
  // box for the shadow map. Their instances go into one buffer, uploaded once. A mesh the
  // render thread has not been given goes with the frame that first draws it.
  std::vector<MeshInstance>& instances = frame.instances;
  const auto add = [&](std::vector<DrawRun>& runs, const DrawItem& item, bool sameRun) {
    if (!runs.empty() && sameRun) {
      ++runs.back().count;
    } else {
      runs.push_back({item.meshKey, item.picture, item.flat, static_cast<int>(instances.size()), 1});
      if (meshesSent.insert(item.meshKey).second) frame.newMeshes.push_back({item.meshKey, *item.mesh});
    }
    instances.push_back(item.instance);
  };
  const ViewVolume camera(frame.viewProjection);
  for (const DrawItem& item : items) {
    if (!camera.MaySee(item.bounds)) continue;
    const DrawRun* last = frame.sceneRuns.empty() ? nullptr : &frame.sceneRuns.back();
    add(frame.sceneRuns, item, last && last->meshKey == item.meshKey && last->picture == item.picture && last->flat == item.flat);
  }
  if (shadows) {
    // Depth needs no material: casters of one geometry draw together whatever their colour or
    // texture. Their order does not change the nearest depth the map keeps.
    const ViewVolume light(frame.lightMatrix);
    casters.clear();
    for (const DrawItem& item : items)
      if (item.castShadows && light.MaySee(item.bounds)) casters.push_back(&item);
    std::sort(casters.begin(), casters.end(), [](const DrawItem* a, const DrawItem* b) {
      return a->meshKey != b->meshKey ? a->meshKey < b->meshKey : a < b;
    });
    for (const DrawItem* item : casters)
      add(frame.shadowRuns, *item, !frame.shadowRuns.empty() && frame.shadowRuns.back().meshKey == item->meshKey);
  }
}

void Renderer::Impl::Collect(FramePacket& f) {
  // A GPU that could not make the targets of the level asked for stepped down: the game takes
  // the level it could make over, so the menus show it.
  if (const int level = drawer.steppedDownTo(); level >= 0 && level < Quality::level()) Quality::SetLevel(level);
  f.screen = engine.screenSize();
  f.quality = Quality::current();
  f.qualityLevel = Quality::level();
  f.qualityGeneration = Quality::generation();
  f.environment = environment();
  f.instances.clear();
  f.sceneRuns.clear();
  f.shadowRuns.clear();
  f.particles.clear();
  f.post = false;
  collected = RenderStats{};

  Camera* camera = Camera::main(engine);
  f.world = camera != nullptr;
  if (camera) {
    lights.clear();
    engine.FindObjectsOfType(lights);
    Light* sun = nullptr;
    for (Light* l : lights)
      if (l->enabled()) {
        sun = l;
        break;
      }
    Gather();
    const Transform& view = camera->transform();
    f.viewProjection = CameraViewProjection(*camera, SceneSize(f.screen, f.quality));
    f.eye = view.position();
    f.cameraRight = view.right();
    f.cameraUp = view.up();
    f.nearClip = camera->nearClipPlane;
    f.farClip = camera->farClipPlane;
    f.sunDirection = sun ? glm::normalize(sun->direction()) : glm::normalize(Vec3(-0.3f, -0.8f, 0.5f));
    f.sunColor = sun ? Vec3(sun->color) * sun->intensity : Vec3(0.9f);
    f.shadowStrength = sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f;
    const bool shadows = sun && sun->shadows && f.quality.shadows;
    if (shadows) f.lightMatrix = LightMatrix(*camera, *sun, f.quality.shadowMapSize);
    Batch(f, shadows);
    GatherParticles(engine, emitters, f.particles);

    profiles.clear();
    engine.FindObjectsOfType(profiles);
    const PostProcessProfile* profile = nullptr;
    for (const PostProcessProfile* p : profiles)
      if (p->enabled()) {
        profile = p;
        break;
      }
    f.post = profile && f.quality.postProcessing &&
             (profile->depthOfField.active || profile->bloom.active || profile->colorGrading.active || profile->vignette.active);
    if (f.post) {
      f.depthOfField = profile->depthOfField;
      f.colorGrading = profile->colorGrading;
      f.bloom = profile->bloom;
      f.vignette = profile->vignette;
    }
    for (const DrawRun& run : f.sceneRuns) collected.meshes += run.count;
    collected.particles = static_cast<int>(f.particles.size());
  }
  widgets.Build(engine, f.widgetVertices, f.widgetBatches);
  collected.widgetCalls = static_cast<int>(f.widgetBatches.size());
  collected.qualityLevel = f.qualityLevel;
  // Pictures and glyphs first used by this frame.
  pictures.TakeDecoded(f.newPictures);
  f.releasedPictures.clear();
  pictures.EndFrame(engine.activeScene().name(), f.releasedPictures);
  if (atlas.ok()) atlas.TakeUpdate(f.atlas);
}

// ---- the system ----------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

Renderer::~Renderer() {
  // GL objects go on the thread that made them, after the frames that use them.
  Impl& m = *impl_;
  m.thread.Run([&m] { m.drawer.Release(); });
}

std::unique_ptr<Renderer> Renderer::Create(Engine& engine) {
  std::unique_ptr<Renderer> r(new Renderer(engine));
  Impl& m = *r->impl_;
  if (!m.thread.ok()) return nullptr;
  m.atlas.Open();
  bool ok = false;
  m.thread.Run([&] { ok = m.drawer.Init(); });
  if (!ok) {
    log::Error("the renderer's shaders did not build on this GPU");
    return nullptr;
  }
  return r;
}

void Renderer::SceneUnloading(Scene&) { impl_->envScene = nullptr; }

void Renderer::set_present(std::function<void()> present) {
  Impl& m = *impl_;
  m.thread.Run([&] { m.drawer.set_present(std::move(present)); });
}

void Renderer::SurfaceChanged() { impl_->thread.Run([this] { impl_->thread.Rebind(); }); }

void Renderer::Render() {
  Impl& m = *impl_;
  FramePacket& frame = m.thread.Next();
  frame.presentOrigin = presentOrigin_;
  m.Collect(frame);
  m.thread.Submit();
}

std::vector<unsigned char> Renderer::ReadFrame(int& width, int& height) const {
  std::vector<unsigned char> pixels;
  const Impl& m = *impl_;
  m.thread.Run([&] { pixels = m.drawer.ReadFrame(width, height); });
  return pixels;
}

void Renderer::Finish() const { impl_->thread.Run(impl_->finishJob); }

const RenderStats& Renderer::stats() const {
  Impl& m = *impl_;
  m.WaitDrawn();
  m.stats = m.collected;
  m.stats.drawCalls = m.drawer.counts().drawCalls;
  m.stats.triangles = m.drawer.counts().triangles;
  return m.stats;
}

double Renderer::renderThreadCpuSeconds() const { return impl_->thread.cpuSeconds(); }

std::string Renderer::Screenshot(const std::string& path) const {
  int w = 0, h = 0;
  bool drawn = false;
  std::vector<unsigned char> pixels;
  const Impl& m = *impl_;
  m.thread.Run([&] {
    drawn = m.drawer.drawn();
    if (drawn) pixels = m.drawer.ReadFrame(w, h);
  });
  if (!drawn) return "nothing has been drawn yet";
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
