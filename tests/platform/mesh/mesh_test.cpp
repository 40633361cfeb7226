/*
 * Builds meshes from shape descriptions and checks them as solids, then checks how such
 * descriptions are read from JSON. Three properties work together: edges must pair up, windings
 * must agree with normals, and the volume must be positive. The first two show that a surface is
 * whole and consistent, and the third that it faces outward. The content tests decode text into a
 * MeshShape, where a returned string is an error and no value means success.
 */
#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/mesh/mesh_shape.h"

namespace flipstick::testing {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Every edge of a closed surface is shared by exactly two triangles running it in opposite
// directions. Seam vertices repeat positions, so edges are compared by position.
::testing::AssertionResult IsClosed(const MeshData& m) {
  // Positions are rounded to steps of 0.0001, so the two ends of a seam, worked out from different
  // angles, still get the same key. Corners that are really distinct must lie further apart than
  // that.
  auto key = [&](uint32_t i) {
    const Vec3 p = glm::round(m.positions[i] * 1e4f);
    return std::tuple{p.x, p.y, p.z};
  };
  std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
  for (size_t t = 0; t < m.indices.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const auto a = key(m.indices[t + static_cast<size_t>(k)]), b = key(m.indices[t + static_cast<size_t>((k + 1) % 3)]);
      // An edge whose ends share a position has no direction and no partner, so it is left out.
      if (a != b) edges[{a, b}] += 1;
    }
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    // An open rim has no reverse edge and reports 1 against 0. A triangle wound the wrong way
    // repeats its neighbour's direction and gives a count of 2.
    if (count != 1 || back == edges.end() || back->second != 1)
      return ::testing::AssertionFailure() << "an edge is used " << count << " times one way and "
                                           << (back == edges.end() ? 0 : back->second) << " the other";
  }
  return ::testing::AssertionSuccess();
}

// Each triangle's winding agrees with its vertices' normals (so they face the same way), and
// every normal is unit length.
::testing::AssertionResult NormalsAgreeWithWinding(const MeshData& m) {
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    // The cross product points to the side from which a, b, c run counter-clockwise, and its
    // length is twice the triangle's area.
    const Vec3 face = glm::cross(b - a, c - a);
    // Checked before the normals, because a triangle without area would give a dot product of 0
    // and be reported as wound wrongly.
    if (glm::length(face) < 1e-9f) return ::testing::AssertionFailure() << "triangle " << t / 3 << " has no area";
    for (size_t k = 0; k < 3; ++k) {
      const Vec3 n = m.normals[m.indices[t + k]];
      if (std::abs(glm::length(n) - 1.0f) > 1e-4f) return ::testing::AssertionFailure() << "a normal is not unit length";
      // Smooth shading tilts vertex normals away from the flat face, so they need only be on the
      // same side, not parallel.
      if (glm::dot(n, face) <= 0.0f) return ::testing::AssertionFailure() << "triangle " << t / 3 << " winds against its normals";
    }
  }
  return ::testing::AssertionSuccess();
}

// A shape with the figures its mesh must have. Vertex counts include the copies made at seams and
// hard edges, and a volume of 0 means that no exact one is compared.
struct ShapeCase {
  const char* name;
  MeshShape shape;
  size_t vertices;
  size_t triangles;
  Vec3 size;
  float volume;  // of the faceted shape
};

// The setter changes only the parameters that matter to a case, and the others keep MeshShape's
// defaults.
MeshShape Shape(MeshKind kind, auto&& set) {
  MeshShape s;
  s.kind = kind;
  set(s);
  return s;
}

TEST(MeshTest, PrimitivesAreClosedFaceOutwardAndHaveTheirSize) {
  const float n = 16;  // segments
  // Sixteen triangles of area 0.5 * sin(22.5 degrees) come to about 3.061, less than the circle's
  // 3.142. The cylinder and cone must match this smaller figure.
  const float ring = 0.5f * n * std::sin(2.0f * kPi / n);  // area of a 16-gon of radius 1
  // The counts follow from the grids. The sphere's 8 rings need 9 rows of 17 vertices, the 17th
  // repeating the first at the seam. Its 8 bands of 16 quads would give 256 triangles, but the two
  // bands at the poles have one triangle per segment, which leaves 224. The torus has no poles and
  // keeps all 256.
  const std::vector<ShapeCase> cases = {
      {"box", Shape(MeshKind::Box, [](MeshShape& s) { s.size = {1, 2, 3}; }), 24, 12, {1, 2, 3}, 6.0f},
      {"cylinder", Shape(MeshKind::Cylinder, [](MeshShape& s) { s.radius = 1; s.height = 2; s.segments = 16; }),
       4 * 16 + 6, 4 * 16, {2, 2, 2}, ring * 2.0f},
      {"cone", Shape(MeshKind::Cone, [](MeshShape& s) { s.radius = 1; s.height = 3; s.segments = 16; }),
       3 * 16 + 3, 2 * 16, {2, 3, 2}, ring * 3.0f / 3.0f},
      {"sphere", Shape(MeshKind::Sphere, [](MeshShape& s) { s.radius = 1; s.segments = 16; s.rings = 8; }),
       9 * 17, 2 * 16 * 7, {2, 2, 2}, 0.0f},
      {"capsule", Shape(MeshKind::Capsule, [](MeshShape& s) { s.radius = 0.5f; s.height = 3; s.segments = 16; s.rings = 8; }),
       10 * 17, 4 * 16 * 4, {1, 3, 1}, 0.0f},
      {"torus", Shape(MeshKind::Torus, [](MeshShape& s) { s.radius = 2; s.tubeRadius = 0.5f; s.segments = 16; s.rings = 8; }),
       17 * 9, 2 * 16 * 8, {5, 1, 5}, 0.0f},
      {"extruded L", Shape(MeshKind::Extrusion, [](MeshShape& s) {
         // Six corners give 4 triangles per cap and 2 per side, 20 in all. The area is 2 * 1 for
         // the foot plus 1 * 2 for the upright, so 4.
         s.outline = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};  // concave
         s.depth = 0.5f;
       }),
       6 * 6, 2 * 4 + 2 * 6, {2, 3, 0.5f}, 4.0f * 0.5f},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData m = BuildMesh(c.shape);
    EXPECT_EQ(m.vertexCount(), c.vertices);
    EXPECT_EQ(m.normals.size(), m.vertexCount());
    EXPECT_EQ(m.triangleCount(), c.triangles);
    const Bounds b = ComputeBounds(m);
    // With 16 segments, a multiple of 4, vertices fall on both axes, so even the faceted shapes
    // reach their full diameter.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(b.size()[axis], c.size[axis], 1e-5f) << "axis " << axis;
    // The outline is used where it lies, with a corner at the origin, so only the other shapes are
    // centred.
    if (c.shape.kind != MeshKind::Extrusion) {
      EXPECT_NEAR(glm::length(b.center()), 0.0f, 1e-5f);
    }
    EXPECT_TRUE(IsClosed(m));
    EXPECT_TRUE(NormalsAgreeWithWinding(m));
    // A mesh turned inside out together with its normals would pass both checks above; a positive
    // volume is what rules it out.
    EXPECT_GT(ComputeVolume(m), 0.0f);
    if (c.volume > 0.0f) {
      EXPECT_NEAR(ComputeVolume(m), c.volume, 1e-4f);
    }
  }
}

TEST(MeshTest, RoundShapesApproachTheirExactVolumeAndRadius) {
  const MeshShape sphere = Shape(MeshKind::Sphere, [](MeshShape& s) { s.radius = 2; s.segments = 96; s.rings = 48; });
  const MeshData m = BuildMesh(sphere);
  // The flat facets lie inside the true sphere, so the volume falls a little short of 33.51. One
  // percent allows for that at 96 by 48.
  EXPECT_NEAR(ComputeVolume(m), 4.0f / 3.0f * kPi * 8.0f, 0.01f * 4.0f / 3.0f * kPi * 8.0f);
  for (size_t i = 0; i < m.vertexCount(); ++i) {
    EXPECT_NEAR(glm::length(m.positions[i]), 2.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(m.normals[i], m.positions[i] / 2.0f), 1.0f, 1e-5f);  // radial
  }
  const MeshShape torus = Shape(MeshKind::Torus, [](MeshShape& s) { s.radius = 2; s.tubeRadius = 0.5f; s.segments = 96; s.rings = 48; });
  // The formula is 2 * pi^2 * R * r^2, with R = 2 and r^2 = 0.25, about 9.87.
  const float exact = 2.0f * kPi * kPi * 2.0f * 0.25f;
  EXPECT_NEAR(ComputeVolume(BuildMesh(torus)), exact, 0.01f * exact);
}

TEST(MeshTest, AnOutlineGivenClockwiseOrClosedBuildsTheSameSolid) {
  const std::vector<Vec2> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Runs the other way round and repeats its first point at the end. Were the repeat kept as a
  // fifth corner, the count of 12 triangles below would not hold.
  const std::vector<Vec2> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const auto& outline : {ccw, cw}) {
    const MeshData m = MakeExtrusion(outline, 2.0f);
    EXPECT_EQ(m.triangleCount(), 2u * 2u + 2u * 4u);
    EXPECT_NEAR(ComputeVolume(m), 2.0f, 1e-5f);
    EXPECT_TRUE(IsClosed(m));
    EXPECT_TRUE(NormalsAgreeWithWinding(m));
  }
  // Points on one line, or fewer than three, give an empty mesh.
  EXPECT_EQ(MakeExtrusion({{0, 0}, {1, 1}, {2, 2}}, 1.0f).triangleCount(), 0u);  // no area
  EXPECT_EQ(MakeExtrusion({{0, 0}, {1, 1}}, 1.0f).triangleCount(), 0u);
}

TEST(MeshTest, TooFewSegmentsAreRaisedToTheMinimum) {
  EXPECT_EQ(MakeCylinder(1, 1, 0).triangleCount(), MakeCylinder(1, 1, 3).triangleCount());
  // One segment and one ring are raised to 3 and 2, the fewest that still enclose a volume.
  EXPECT_EQ(MakeSphere(1, 1, 1).triangleCount(), MakeSphere(1, 3, 2).triangleCount());
  EXPECT_TRUE(IsClosed(MakeSphere(1, 3, 2)));
  EXPECT_TRUE(IsClosed(MakeCapsule(1, 0.5f, 3, 0)));  // shorter than its diameter: a sphere
}

// Decoding goes through the field codec as content loading does.
// Content that names no objects: shapes read as a field would be.
struct NoObjects : RefResolver {
  Object* ResolveObject(std::string_view) override { return nullptr; }
  std::string TypeName(std::type_index) const override { return ""; }
  const TypeInfo* FindType(std::string_view) const override { return nullptr; }
};

// Returns the error message, or nothing on success, so ASSERT_FALSE around a call means that the
// shape was read.
std::optional<std::string> DecodeShape(const char* text, MeshShape& out) {
  NoObjects resolver;
  return FieldCodec<MeshShape>::Decode(Json::parse(text), out, resolver);
}

TEST(MeshShapeContentTest, ShapesReadFromContentAndErrorsNameTheParameter) {

  MeshShape s;
  ASSERT_FALSE(DecodeShape(R"({"shape": "Cylinder", "radius": 0.25, "height": 2, "segments": 8})", s));
  EXPECT_EQ(s.kind, MeshKind::Cylinder);
  EXPECT_EQ(s.radius, 0.25f);
  EXPECT_EQ(s.height, 2.0f);
  EXPECT_EQ(s.segments, 8);
  ASSERT_FALSE(DecodeShape(R"("Sphere")", s));
  // The bare name stands for a shape with default parameters. Since s still held the cylinder's
  // radius, height and segments, this also shows that decoding resets what the text leaves out.
  EXPECT_EQ(s, Shape(MeshKind::Sphere, [](MeshShape&) {}));
  // What is written reads back as the same shape.
  const MeshShape extrusion = Shape(MeshKind::Extrusion, [](MeshShape& e) { e.outline = {{0, 0}, {1, 0}, {0, 1}}; e.depth = 0.2f; });
  MeshShape back;
  ASSERT_FALSE(DecodeShape(FieldCodec<MeshShape>::Encode(extrusion).dump().c_str(), back));
  EXPECT_EQ(back, extrusion);

  struct Case { const char* json; const char* error; };
  // Each error is a fragment looked for anywhere in the message, so the wording around it may
  // change.
  const Case errors[] = {
      {R"({"radius": 1})", "expected a shape name or an object"},
      {R"({"shape": "Pyramid"})", "one of Box, Cylinder, Cone, Sphere, Capsule, Torus, Extrusion"},
      {R"({"shape": "Box", "radius": 1})", "\"radius\": not a parameter of Box (it takes size)"},
      {R"({"shape": "Box", "size": [1, 0, 1]})", "\"size\": expected a number above 0"},
      {R"({"shape": "Sphere", "radius": -1})", "\"radius\": expected a number above 0"},
      {R"({"shape": "Cylinder", "segments": 2})", "\"segments\": expected a whole number from 3 to 256"},
      {R"({"shape": "Extrusion", "depth": 1})", "needs an outline"},
      {R"({"shape": "Extrusion", "outline": [[0, 0], [1, 1], [2, 2]]})", "encloses some area"},
      {R"({"shape": "Extrusion", "outline": [[0, 0], [1], [2, 2]]})", "expected points [x, y]"},
  };
  for (const Case& c : errors) {
    // A fresh shape for each case, so that any parameter written before the error was noticed
    // shows up against the defaults.
    MeshShape untouched;
    const auto err = DecodeShape(c.json, untouched);
    ASSERT_TRUE(err) << c.json;
    EXPECT_NE(err->find(c.error), std::string::npos) << c.json << " -> " << *err;
    EXPECT_EQ(untouched, MeshShape{}) << c.json;
  }
}

// A field's outline is read into the storage it has (a pooled component's kept one), and a bad
// shape leaves the field as it was.
TEST(MeshShapeContentTest, AnOutlineIsReadIntoItsFieldsStorageAndABadShapeLeavesTheFieldAsItWas) {

  MeshShape field;
  ASSERT_FALSE(DecodeShape(R"({"shape": "Extrusion", "outline": [[0, 0], [2, 0], [2, 1], [1, 2], [0, 1]]})", field));
  // The first outline has five points, so the three that follow fit the vector's capacity and need
  // no new allocation. An unchanged address shows that they were copied in place.
  const Vec2* storage = field.outline.data();
  ASSERT_FALSE(DecodeShape(R"({"shape": "Extrusion", "outline": [[0, 0], [1, 0], [0, 1]], "depth": 3})", field));
  EXPECT_EQ(field.outline, (std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(field.outline.data(), storage);
  EXPECT_EQ(field.depth, 3.0f);

  const MeshShape before = field;
  // Each text goes wrong in a different place: a complete outline without area, a malformed point
  // after three good ones, and a bad depth beside a good outline. Reusing the field's storage must
  // therefore not mean writing into it before the whole shape has been accepted.
  for (const char* bad : {R"({"shape": "Extrusion", "outline": [[0, 0], [1, 1], [2, 2]]})",
                          R"({"shape": "Extrusion", "outline": [[0, 0], [1, 0], [1, 1], [0]]})",
                          R"({"shape": "Extrusion", "outline": [[0, 0], [1, 0], [1, 1]], "depth": -1})"}) {
    ASSERT_TRUE(DecodeShape(bad, field)) << bad;
    EXPECT_EQ(field, before) << bad;
  }
}

}  // namespace
}  // namespace flipstick::testing
