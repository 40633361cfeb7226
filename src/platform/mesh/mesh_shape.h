#pragma once
// A primitive shape with its parameters: what a mesh component draws and what a mesh collider
// collides with. In content it is an object naming the shape and only the parameters that
// shape takes, each optional:
//   {"shape": "Box", "size": [1, 2, 1]}
//   {"shape": "Cylinder", "radius": 0.5, "height": 2, "segments": 24}
//   {"shape": "Cone", "radius": 0.5, "height": 1, "segments": 24}
//   {"shape": "Sphere", "radius": 0.5, "segments": 24, "rings": 12}
//   {"shape": "Capsule", "radius": 0.5, "height": 2, "segments": 24, "rings": 12}
//   {"shape": "Torus", "radius": 1, "tubeRadius": 0.25, "segments": 24, "rings": 12}
//   {"shape": "Extrusion", "outline": [[0, 0], [1, 0], [0, 1]], "depth": 0.2}
// A bare name ("Sphere") is that shape with its defaults.
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math.h"
#include "platform/content/field_codec.h"
#include "platform/mesh/mesh_data.h"

namespace flipstick {

enum class MeshKind { Box, Cylinder, Cone, Sphere, Capsule, Torus, Extrusion };

template <> struct EnumNames<MeshKind> {
  static constexpr std::array values{std::pair{MeshKind::Box, "Box"},           std::pair{MeshKind::Cylinder, "Cylinder"},
                                     std::pair{MeshKind::Cone, "Cone"},         std::pair{MeshKind::Sphere, "Sphere"},
                                     std::pair{MeshKind::Capsule, "Capsule"},   std::pair{MeshKind::Torus, "Torus"},
                                     std::pair{MeshKind::Extrusion, "Extrusion"}};
};

struct MeshShape {
  MeshKind kind = MeshKind::Box;
  Vec3 size{1.0f};           // Box
  float radius = 0.5f;       // Cylinder, Cone, Sphere, Capsule; Torus: the tube's centre line
  float height = 1.0f;       // Cylinder, Cone, Capsule (tip to tip)
  float tubeRadius = 0.25f;  // Torus
  int segments = 24;         // around the y axis
  int rings = 12;            // Sphere and Capsule: bands from pole to pole; Torus: around the tube
  std::vector<Vec2> outline; // Extrusion: a simple polygon in x-y
  float depth = 1.0f;        // Extrusion: along z

  friend bool operator==(const MeshShape&, const MeshShape&) = default;
};

MeshData BuildMesh(const MeshShape& shape);

// A hash of the fields (FNV-1a, continuing from `seed`): caches of what is built from a shape
// find it again without building anything.
class FieldHash {
 public:
  template <class T> FieldHash& Mix(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    return *this;
  }
  FieldHash& Mix(const MeshShape& s);
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

namespace detail {
std::optional<std::string> DecodeMeshShape(const Json& j, MeshShape& v);
Json EncodeMeshShape(const MeshShape& v);
}  // namespace detail

// An extrusion's outline keeps its storage when a pooled component is remade.
template <> struct FieldStorage<MeshShape> {
  static std::vector<Vec2>& Of(MeshShape& v) { return v.outline; }
};

template <> struct FieldCodec<MeshShape> {
  static std::optional<std::string> Decode(const Json& j, MeshShape& v, RefResolver&) {
    return detail::DecodeMeshShape(j, v);
  }
  static Json Encode(const MeshShape& v) { return detail::EncodeMeshShape(v); }
};

}  // namespace flipstick
