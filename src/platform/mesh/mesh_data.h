#pragma once
// Triangle meshes of the primitive shapes the game is built from. The renderer draws them and
// the physics builds mesh colliders from the same data, so what is seen is what collides.
//
// Conventions: y is up; every shape is centred on its local origin; triangles wind
// counter-clockwise seen from outside, and normals point outward. Round shapes repeat the
// vertices of their seam so each side can carry its own normal or texture coordinate later.
#include <cstdint>
#include <vector>

#include "core/math.h"

namespace flipstick {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // one per position
  std::vector<uint32_t> indices;  // three per triangle

  size_t vertexCount() const { return positions.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
};

struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 size() const { return max - min; }
  Vec3 center() const { return (min + max) * 0.5f; }
};

Bounds ComputeBounds(const MeshData& mesh);
// Enclosed volume; positive when the triangles face outward.
float ComputeVolume(const MeshData& mesh);

// Generators. Counts below the minimum (3 segments, 2 sphere rings, 1 capsule ring per cap)
// are raised to it; sizes are taken as magnitudes.

// An axis-aligned box: 24 vertices (4 per face, flat normals), 12 triangles.
MeshData MakeBox(const Vec3& size);
// A cylinder along y, `height` tall: a smooth side and two flat caps.
MeshData MakeCylinder(float radius, float height, int segments);
// A cone along y with its base at -height/2 and its apex at +height/2.
MeshData MakeCone(float radius, float height, int segments);
// A UV sphere: `segments` around y, `rings` bands from pole to pole.
MeshData MakeSphere(float radius, int segments, int rings);
// A capsule along y, `height` from tip to tip (at least the diameter); `ringsPerCap` bands in
// each hemisphere.
MeshData MakeCapsule(float radius, float height, int segments, int ringsPerCap);
// A torus around y: the tube's centre line is a circle of `radius` in the x-z plane.
MeshData MakeTorus(float radius, float tubeRadius, int segments, int tubeSegments);
// A simple polygon in the x-y plane (either winding) extruded along z from -depth/2 to
// +depth/2, with flat sides. Fewer than 3 points, or a polygon of no area, gives an empty mesh.
MeshData MakeExtrusion(const std::vector<Vec2>& outline, float depth);

}  // namespace flipstick
