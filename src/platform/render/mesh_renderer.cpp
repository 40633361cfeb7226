/*
 * Turns shape fields or raw mesh data into immutable render meshes that renderers share. Rebuild
 * first looks for the same fields in a table kept for the run; on a miss it builds the geometry
 * and passes it to SetMesh, which looks for the same content among the meshes still alive. The
 * content hash travels with the mesh as its key. Part lists are read and written as JSON here and
 * merged into a single mesh, so an object made of several shapes still has one geometry.
 */
#include "platform/render/mesh_renderer.h"

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/post_process.h"

namespace flipstick {

namespace {

uint64_t Hash(const MeshData& mesh) {
  // FNV-1a over the raw data: equal meshes share their GPU copy.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  // The bytes are hashed, not the values, so 0.0 and -0.0 give different keys although they
  // compare equal.
  mix(mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  mix(mesh.normals.data(), mesh.normals.size() * sizeof(Vec3));
  mix(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
  return h | 1;  // never 0, which means "no mesh"
}

// Built meshes by key, shared while any renderer holds them.
std::map<uint64_t, std::weak_ptr<const RenderMesh>>& Shared() {
  static std::map<uint64_t, std::weak_ptr<const RenderMesh>> shared;
  return shared;
}

// Geometry built from shape fields, by a hash of the fields. Content names a bounded set of
// shapes, so they are kept for the run: a template built again finds its meshes here.
struct DescribedMesh {
  MeshShape mesh;  // when there are no parts
  std::vector<MeshPart> parts;
  // This strong reference keeps the weak entry in Shared() alive, so SetMesh also finds geometry
  // first built from fields.
  std::shared_ptr<const RenderMesh> built;
  uint64_t key;
};

std::unordered_multimap<uint64_t, DescribedMesh>& Described() {
  static std::unordered_multimap<uint64_t, DescribedMesh> described;
  return described;
}

}  // namespace

std::shared_ptr<const RenderMesh> MakeRenderMesh(const MeshData& mesh) {
  auto out = std::make_shared<RenderMesh>();
  out->vertices.resize(mesh.positions.size());
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3 p = mesh.positions[i];
    // A vertex without a normal is treated as facing up.
    const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    const Vec3 a = glm::abs(n);
    // Texture coordinates come from the position, projected along the normal's largest axis: a
    // floor with normal (0, 1, 0) takes (x, z), a wall facing x takes (z, y). On a tie y wins,
    // then x.
    const Vec2 uv = a.y >= a.x && a.y >= a.z ? Vec2(p.x, p.z) : a.x >= a.z ? Vec2(p.z, p.y) : Vec2(p.x, p.y);
    out->vertices[i] = {p, n, uv};
    out->bounds.Add(p);
  }
  out->indices = mesh.indices;
  return out;
}

// Parses into a local part, so v is untouched when any key fails. Only "mesh" is required; the
// other keys keep the defaults of MeshPart. Errors are prefixed with their key, as in "size:
// unknown key of a part".
std::optional<std::string> FieldCodec<MeshPart>::Decode(const Json& j, MeshPart& v, RefResolver& r) {
  if (!j.is_object() || !j.contains("mesh")) return "expected a part: {\"mesh\": shape, \"position\", \"rotation\", \"scale\"}";
  MeshPart out;
  for (const auto& [key, value] : j.items()) {
    std::optional<std::string> error;
    if (key == "mesh") error = FieldCodec<MeshShape>::Decode(value, out.mesh, r);
    else if (key == "position") error = FieldCodec<Vec3>::Decode(value, out.position, r);
    else if (key == "rotation") error = FieldCodec<Quat>::Decode(value, out.rotation, r);
    else if (key == "scale") error = FieldCodec<Vec3>::Decode(value, out.scale, r);
    else error = "unknown key of a part";
    if (error) return key + ": " + *error;
  }
  v = std::move(out);
  return std::nullopt;
}

Json FieldCodec<MeshPart>::Encode(const MeshPart& v) {
  return {{"mesh", FieldCodec<MeshShape>::Encode(v.mesh)},
          {"position", FieldCodec<Vec3>::Encode(v.position)},
          {"rotation", FieldCodec<Quat>::Encode(v.rotation)},
          {"scale", FieldCodec<Vec3>::Encode(v.scale)}};
}

MeshData MergeParts(const std::vector<MeshPart>& parts) {
  MeshData out;
  for (const MeshPart& part : parts) {
    const MeshData d = BuildMesh(part.mesh);
    // Applied right to left: scale, rotation, then translation. With scale 2, no rotation and
    // position (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    const Mat4 m = glm::translate(Mat4(1.0f), part.position) * glm::mat4_cast(part.rotation) * glm::scale(Mat4(1.0f), part.scale);
    // Uneven scaling would tilt plain transformed normals off their surface. With scale (2, 1, 1)
    // the inverse transpose turns (1, 1, 0) into (0.5, 1, 0), which is then normalised.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    // Taken before this part's vertices are added: after a first part of 4 vertices, index 0 of
    // the second becomes 4.
    const auto base = static_cast<uint32_t>(out.positions.size());
    for (size_t i = 0; i < d.positions.size(); ++i) {
      out.positions.push_back(Vec3(m * Vec4(d.positions[i], 1.0f)));
      out.normals.push_back(glm::normalize(normalMatrix * (i < d.normals.size() ? d.normals[i] : Vec3(0, 1, 0))));
    }
    for (uint32_t index : d.indices) out.indices.push_back(base + index);
  }
  return out;
}

void MeshRenderer::OnCreate() {
  // A mesh given through SetMesh before creation is kept rather than replaced by the one the
  // fields describe.
  if (!mesh_) Rebuild();
}

// Must be called again after the shape fields change, since nothing here watches them. When there
// are parts, the single mesh field is ignored.
void MeshRenderer::Rebuild() {
  FieldHash hash;
  if (parts.empty()) {
    hash.Mix(mesh);
  } else {
    for (const MeshPart& part : parts) hash.Mix(part.mesh).Mix(part.position).Mix(part.rotation).Mix(part.scale);
    hash.Mix(parts.size());
  }
  auto& described = Described();
  const auto [first, last] = described.equal_range(hash.value());
  // Different fields may share a hash, so a match counts only once the fields themselves compare
  // equal.
  for (auto it = first; it != last; ++it)
    if (it->second.parts == parts && (!parts.empty() || it->second.mesh == mesh)) {
      mesh_ = it->second.built;
      key_ = it->second.key;
      return;
    }
  if (parts.empty()) SetMesh(BuildMesh(mesh));
  else SetMesh(MergeParts(parts));
  // Has to follow SetMesh, which sets the mesh_ and key_ stored here. With parts, a default shape
  // is stored because the lookup does not compare it.
  described.emplace(hash.value(), DescribedMesh{parts.empty() ? mesh : MeshShape{}, parts, mesh_, key_});
}

void MeshRenderer::SetMesh(const MeshData& data) {
  key_ = Hash(data);
  auto& shared = Shared();
  if (auto it = shared.find(key_); it != shared.end())
    if (auto existing = it->second.lock()) {
      // The content is already held somewhere, so this renderer joins it and the new data is not
      // converted.
      mesh_ = std::move(existing);
      return;
    }
  mesh_ = MakeRenderMesh(data);
  // Also replaces an expired entry left under this key once its last holder had gone.
  shared[key_] = mesh_;
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.Field("mesh", &MeshRenderer::mesh)
      .Field("parts", &MeshRenderer::parts)
      .Field("color", &MeshRenderer::color)
      .Field("shading", &MeshRenderer::shading)
      .Field("texture", &MeshRenderer::texture)
      .Field("castShadows", &MeshRenderer::castShadows);
}

void RegisterRenderTypes(ComponentTypes& types) {
  types.Register<Camera>("Camera");
  types.Register<Light>("Light");
  types.Register<MeshRenderer>("MeshRenderer");
  types.Register<PostProcessProfile>("PostProcessProfile");
  // Audio component types are registered through this call too, so callers get both sets.
  RegisterAudioTypes(types);
}

}  // namespace flipstick
