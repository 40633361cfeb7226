#pragma once
// Draws a mesh with a material. The mesh is a primitive shape (or a merged composite) from
// platform/mesh; identical meshes share one GPU copy and draw instanced.
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/mesh/mesh_data.h"
#include "platform/mesh/mesh_shape.h"
#include "platform/render/view_volume.h"
#include "platform/scene/component.h"

namespace flipstick {

enum class Shading { Flat, Smooth };
template <> struct EnumNames<Shading> {
  static constexpr std::array values{std::pair{Shading::Flat, "Flat"}, std::pair{Shading::Smooth, "Smooth"}};
};

struct RenderVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};
// A mesh as the GPU takes it: interleaved vertices, with texture coordinates projected along
// each face's main axis (primitives carry none of their own).
struct RenderMesh {
  std::vector<RenderVertex> vertices;
  std::vector<uint32_t> indices;
  Box bounds;  // of the vertices, in the mesh's own space
};
std::shared_ptr<const RenderMesh> MakeRenderMesh(const MeshData& mesh);

// One primitive of a merged composite, placed in the renderer's local space.
struct MeshPart {
  MeshShape mesh;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};

  friend bool operator==(const MeshPart&, const MeshPart&) = default;
};
template <> struct FieldCodec<MeshPart> {
  static std::optional<std::string> Decode(const Json& j, MeshPart& v, RefResolver& r);
  static Json Encode(const MeshPart& v);
};
// The parts merged into one mesh (one draw, one GPU copy).
MeshData MergeParts(const std::vector<MeshPart>& parts);

class MeshRenderer : public Component {
 public:
  // Geometry: `parts` merged when given, else `mesh`.
  MeshShape mesh;
  std::vector<MeshPart> parts;

  // Material.
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  Shading shading = Shading::Flat;
  std::string texture;  // a picture in content/pictures, multiplied by the colour; empty: none
  bool castShadows = true;

  // Builds the geometry from `mesh` or `parts`; call again after changing them at run time.
  // Geometry built from equal fields before is reused as it is: instantiating a template again
  // builds and hashes no vertices.
  void Rebuild();
  // Meshes built by code (generated roads); replaces what the shape fields say.
  void SetMesh(const MeshData& data);
  void OnCreate() override;
  // A prepared instance's mesh is built before play: the revived renderer finds it built.
  void OnPrepare() override { Rebuild(); }
  const RenderMesh* renderMesh() const { return mesh_.get(); }
  // The same, shared: the renderer hands it to its render thread, which may draw it after this
  // renderer is gone.
  const std::shared_ptr<const RenderMesh>& sharedMesh() const { return mesh_; }
  // Equal for equal meshes, so the renderer can share and instance them.
  uint64_t meshKey() const { return key_; }

  static void Describe(TypeBuilder<MeshRenderer>& t);

 private:
  std::shared_ptr<const RenderMesh> mesh_;
  uint64_t key_ = 0;
};

void RegisterRenderTypes(ComponentTypes& types);

}  // namespace flipstick
