/*
 * Builds triangle meshes by appending vertices to a MeshData and then joining them by index, and
 * measures finished meshes. Round shapes lay down rows of segments + 1 vertices, which AddBand
 * stitches together by index arithmetic, so the order in which vertices are added decides which
 * triangles result. Flat faces get vertices of their own, since a vertex carries a single normal
 * and sharing it would round off the edge. An extrusion first brings its outline into
 * counter-clockwise order, because both the ear clipping and the outward side normals depend on
 * it.
 */
#include "platform/mesh/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flipstick {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Direction around the y axis; with this parametrisation an increasing angle and "up" give
// outward-facing counter-clockwise quads (see AddBand).
Vec3 Around(float angle) { return {std::sin(angle), 0.0f, std::cos(angle)}; }

// Appends to both arrays together, which keeps one normal per position. Callers that work out
// indices from row sizes ignore the returned index and rely on the order of their calls.
uint32_t Add(MeshData& m, const Vec3& p, const Vec3& n) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

void Triangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Joins two rows of `count + 1` vertices each (the last repeats the first position), `lower`
// below `upper`, skipping the triangle that collapses at a pole.
void AddBand(MeshData& m, uint32_t lower, uint32_t upper, int count, bool upperIsPole, bool lowerIsPole) {
  for (int i = 0; i < count; ++i) {
    const uint32_t b0 = lower + static_cast<uint32_t>(i), b1 = b0 + 1;
    const uint32_t t0 = upper + static_cast<uint32_t>(i), t1 = t0 + 1;
    // The quad is split along b0-t1. With rows of 5, lower = 5 and upper = 0, the first quad gives
    // (5, 6, 1) and (5, 1, 0). At a lower pole b0 and b1 coincide, at an upper pole t0 and t1 do,
    // and the triangle holding both would have no area.
    if (!lowerIsPole) Triangle(m, b0, b1, t1);
    if (!upperIsPole) Triangle(m, b0, t1, t0);
  }
}

// A flat disc of `segments` at height y facing +y (up) or -y.
void AddCap(MeshData& m, float radius, float y, int segments, bool up) {
  const Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  const uint32_t centre = Add(m, {0.0f, y, 0.0f}, n);
  // The rim runs to i == segments, repeating its first point, so the fan below can use a + 1
  // without wrapping round.
  for (int i = 0; i <= segments; ++i)
    Add(m, Around(2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments)) * radius + Vec3(0, y, 0), n);
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = centre + 1 + static_cast<uint32_t>(i);
    // Growing angles turn from +z towards +x, which is counter-clockwise seen from above; a cap
    // facing down needs the opposite order.
    if (up) Triangle(m, centre, a, a + 1);
    else Triangle(m, centre, a + 1, a);
  }
}

float Cross2(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 and gives 1.
float SignedArea(const std::vector<Vec2>& p) {
  float area = 0.0f;
  for (size_t i = 0; i < p.size(); ++i) area += Cross2(p[i], p[(i + 1) % p.size()]);
  return area * 0.5f;
}

// Expects a, b, c counter-clockwise. A point exactly on an edge counts as inside, so an outline
// vertex touching a candidate ear blocks it.
bool InsideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return Cross2(b - a, p - a) >= 0.0f && Cross2(c - b, p - b) >= 0.0f && Cross2(a - c, p - c) >= 0.0f;
}

// Ear clipping of a counter-clockwise simple polygon: index triples, counter-clockwise.
std::vector<uint32_t> Triangulate(const std::vector<Vec2>& p) {
  std::vector<uint32_t> out;
  // Holds the vertices not yet cut off, as indices into p, in outline order. Triangles are written
  // with these indices, so they stay valid for the caller's vertices however many are removed
  // here.
  std::vector<uint32_t> left(p.size());
  for (size_t i = 0; i < p.size(); ++i) left[i] = static_cast<uint32_t>(i);
  size_t guard = 0;
  // Each pass removes one vertex or leaves the loop, so the guard is only a backstop.
  while (left.size() > 3 && guard < p.size() * p.size()) {
    ++guard;
    bool clipped = false;
    for (size_t i = 0; i < left.size(); ++i) {
      const uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      const Vec2 &a = p[ia], &b = p[ib], &c = p[ic];
      if (Cross2(b - a, c - b) <= 0.0f) continue;  // reflex or straight: not an ear
      bool empty = true;
      for (uint32_t k : left) {
        // The ear's own corners lie on its boundary and would otherwise count as inside.
        if (k == ia || k == ib || k == ic) continue;
        if (InsideTriangle(p[k], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      // Cutting an ear changes the corners at both its neighbours, so the search starts again from
      // the first vertex.
      break;
    }
    if (!clipped) {
      // Only straight runs are left (or the outline crosses itself): drop a straight vertex.
      bool dropped = false;
      for (size_t i = 0; i < left.size() && !dropped; ++i) {
        const Vec2 &a = p[left[(i + left.size() - 1) % left.size()]], &b = p[left[i]], &c = p[left[(i + 1) % left.size()]];
        // Removing a vertex on a straight run takes no area from the polygon, and it can turn a
        // neighbour into an ear that the next pass can clip.
        if (std::abs(Cross2(b - a, c - b)) <= 1e-12f) {
          left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
          dropped = true;
        }
      }
      // Nothing can be clipped or dropped any more; the triangles found so far are returned.
      if (!dropped) break;
    }
  }
  // The last three vertices are the final triangle and are not tested as an ear. A square clips
  // one ear and ends here with its second triangle; fewer than three points give nothing.
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

}  // namespace

Bounds ComputeBounds(const MeshData& mesh) {
  // Without this an empty mesh would return the inverted start values below instead of zero
  // bounds.
  if (mesh.positions.empty()) return {};
  // Starts inside out, so the first position replaces both corners.
  Bounds b{Vec3(std::numeric_limits<float>::max()), Vec3(std::numeric_limits<float>::lowest())};
  for (const Vec3& p : mesh.positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

float ComputeVolume(const MeshData& mesh) {
  // Adds six times the signed volume of the tetrahedron from the origin to each triangle; for a
  // closed mesh the parts outside it cancel. In a unit box each of the 12 triangles gives 0.5, so
  // the sum is 6 and the volume 1. The sum is kept in double to limit rounding over many
  // triangles.
  double sum = 0.0;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Vec3& a = mesh.positions[mesh.indices[t]];
    const Vec3& b = mesh.positions[mesh.indices[t + 1]];
    const Vec3& c = mesh.positions[mesh.indices[t + 2]];
    sum += static_cast<double>(glm::dot(a, glm::cross(b, c)));
  }
  return static_cast<float>(sum / 6.0);
}

MeshData MakeBox(const Vec3& size) {
  const Vec3 h = glm::abs(size) * 0.5f;
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const Vec3 firstAxis[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    // Because u x v = n, the corner order below runs counter-clockwise seen from outside on all
    // six faces. The product with h scales each axis by its half size: for size (2, 4, 6) the
    // first corner of the +x face is (1, -1, -1) * (1, 2, 3) = (1, -2, -3).
    const Vec3 n = normals[f], u = firstAxis[f], v = glm::cross(n, u);  // u x v = n
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
      Add(m, (n + u * corner.x + v * corner.y) * h, n);
    Triangle(m, base, base + 1, base + 2);
    Triangle(m, base, base + 2, base + 3);
  }
  return m;
}

MeshData MakeCylinder(float radius, float height, int segments) {
  radius = std::abs(radius);
  const float half = std::abs(height) * 0.5f;
  segments = std::max(segments, 3);
  MeshData m;
  // These offsets rely on the loop below adding the bottom row first. With 3 segments the bottom
  // row is 0 to 3 and the top row 4 to 7. The caps add their own rims, so the edge stays sharp.
  const uint32_t lower = 0, upper = static_cast<uint32_t>(segments + 1);
  for (float y : {-half, half})
    for (int i = 0; i <= segments; ++i) {
      const Vec3 d = Around(2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments));
      Add(m, d * radius + Vec3(0, y, 0), d);
    }
  AddBand(m, lower, upper, segments, false, false);
  AddCap(m, radius, half, segments, true);
  AddCap(m, radius, -half, segments, false);
  return m;
}

MeshData MakeCone(float radius, float height, int segments) {
  radius = std::abs(radius);
  height = std::abs(height);
  const float half = height * 0.5f;
  segments = std::max(segments, 3);
  MeshData m;
  // The side's normal leans up by the slope; each apex vertex takes its segment's middle.
  auto sideNormal = [&](float angle) {
    // Perpendicular to the slope: going up the side moves by -radius outward and +height along y,
    // and the dot product with (height, radius) is zero. A cone with neither radius nor height has
    // no slope and takes straight up.
    const Vec3 n = Around(angle) * height + Vec3(0, radius, 0);
    const float len = glm::length(n);
    return len > 0.0f ? n / len : Vec3(0, 1, 0);
  };
  const float step = 2.0f * kPi / static_cast<float>(segments);
  for (int i = 0; i <= segments; ++i) Add(m, Around(step * static_cast<float>(i)) * radius + Vec3(0, -half, 0), sideNormal(step * static_cast<float>(i)));
  const uint32_t apex = static_cast<uint32_t>(m.positions.size());
  // All these vertices share the tip's position but not its normal, so there is one per segment
  // rather than one per rim vertex.
  for (int i = 0; i < segments; ++i) Add(m, {0.0f, half, 0.0f}, sideNormal(step * (static_cast<float>(i) + 0.5f)));
  for (int i = 0; i < segments; ++i)
    Triangle(m, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), apex + static_cast<uint32_t>(i));
  AddCap(m, radius, -half, segments, false);
  return m;
}

MeshData MakeSphere(float radius, int segments, int rings) {
  radius = std::abs(radius);
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  MeshData m;
  for (int j = 0; j <= rings; ++j) {
    const float phi = kPi * static_cast<float>(j) / static_cast<float>(rings);  // from the top pole
    for (int i = 0; i <= segments; ++i) {
      const Vec3 n = Around(2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments)) * std::sin(phi) +
                     Vec3(0, std::cos(phi), 0);
      Add(m, n * radius, n);
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  // Rows were added from the top down, so row j + 1 is the lower one. Poles are told by row
  // number, not by position, because the sine of a rounded pi need not be exactly zero.
  for (int j = 0; j < rings; ++j)
    AddBand(m, row * static_cast<uint32_t>(j + 1), row * static_cast<uint32_t>(j), segments, j == 0, j == rings - 1);
  return m;
}

MeshData MakeCapsule(float radius, float height, int segments, int ringsPerCap) {
  radius = std::abs(radius);
  // Half the length of the straight middle. Radius 0.5 and height 2 give 0.5, which puts the tips
  // at +1 and -1; a height below the diameter gives 0, and the shape becomes a sphere.
  const float body = std::max(0.0f, std::abs(height) * 0.5f - radius);
  segments = std::max(segments, 3);
  ringsPerCap = std::max(ringsPerCap, 1);
  MeshData m;
  // Rows from the top pole down: the upper cap to its equator, then the lower cap from its
  // equator; the band between the two equators is the straight middle.
  int rows = 0;
  for (int cap = 0; cap < 2; ++cap) {
    for (int j = 0; j <= ringsPerCap; ++j, ++rows) {
      // The upper cap covers phi from 0 to a quarter turn and the lower cap continues to a half
      // turn. Both include the equator, once at each offset.
      const float phi = 0.5f * kPi * (static_cast<float>(cap) + static_cast<float>(j) / static_cast<float>(ringsPerCap));
      const float offset = cap == 0 ? body : -body;
      for (int i = 0; i <= segments; ++i) {
        const Vec3 n = Around(2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments)) * std::sin(phi) +
                       Vec3(0, std::cos(phi), 0);
        Add(m, n * radius + Vec3(0, offset, 0), n);
      }
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int j = 0; j + 1 < rows; ++j) {
    // With 6 rings per cap there are 14 rows, and band 6 joins the two equators. The exact
    // comparison works because std::max returns 0 itself when there is no middle.
    if (j == ringsPerCap && body == 0.0f) continue;  // no straight middle: the equators coincide
    AddBand(m, row * static_cast<uint32_t>(j + 1), row * static_cast<uint32_t>(j), segments, j == 0, j == rows - 2);
  }
  return m;
}

MeshData MakeTorus(float radius, float tubeRadius, int segments, int tubeSegments) {
  radius = std::abs(radius);
  tubeRadius = std::abs(tubeRadius);
  segments = std::max(segments, 3);
  tubeSegments = std::max(tubeSegments, 3);
  MeshData m;
  for (int j = 0; j <= tubeSegments; ++j) {
    // Starts at the outermost circle and goes up over the top, so here row j is the lower one, the
    // reverse of the sphere. The last row repeats the first to close the tube without wrapping
    // indices.
    const float psi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tubeSegments);
    for (int i = 0; i <= segments; ++i) {
      const Vec3 d = Around(2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments));
      const Vec3 n = d * std::cos(psi) + Vec3(0, std::sin(psi), 0);
      Add(m, d * radius + n * tubeRadius, n);
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int j = 0; j < tubeSegments; ++j)
    AddBand(m, row * static_cast<uint32_t>(j), row * static_cast<uint32_t>(j + 1), segments, false, false);
  return m;
}

MeshData MakeExtrusion(const std::vector<Vec2>& outline, float depth) {
  std::vector<Vec2> p = outline;
  if (p.size() > 1 && p.front() == p.back()) p.pop_back();  // a closed outline may repeat its start
  MeshData m;
  if (p.size() < 3) return m;
  const float area = SignedArea(p);
  if (area == 0.0f) return m;
  // Must come before the triangulation and the side normals, which both take counter-clockwise
  // order for granted.
  if (area < 0.0f) std::reverse(p.begin(), p.end());
  const float half = std::abs(depth) * 0.5f;
  const std::vector<uint32_t> caps = Triangulate(p);
  const uint32_t count = static_cast<uint32_t>(p.size());
  // Front vertices take indices 0 to count - 1 and back vertices the next count, so a cap triangle
  // moves to the back by adding count. Its last two corners are swapped there because that face
  // looks the other way.
  for (const Vec2& q : p) Add(m, {q.x, q.y, half}, {0, 0, 1});
  for (const Vec2& q : p) Add(m, {q.x, q.y, -half}, {0, 0, -1});
  for (size_t t = 0; t + 2 < caps.size(); t += 3) {
    Triangle(m, caps[t], caps[t + 1], caps[t + 2]);
    Triangle(m, count + caps[t], count + caps[t + 2], count + caps[t + 1]);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % count];
    const Vec2 edge = b - a;
    const float len = glm::length(edge);
    // Turns the edge a quarter clockwise: the bottom edge (1, 0) of a square gets (0, -1). A
    // repeated point makes an edge of no length, which takes a zero normal instead of a division
    // by zero.
    const Vec3 n = len > 0.0f ? Vec3(edge.y / len, -edge.x / len, 0.0f) : Vec3(0.0f);  // outward for CCW
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    Add(m, {a.x, a.y, -half}, n);
    Add(m, {b.x, b.y, -half}, n);
    Add(m, {b.x, b.y, half}, n);
    Add(m, {a.x, a.y, half}, n);
    Triangle(m, base, base + 1, base + 2);
    Triangle(m, base, base + 2, base + 3);
  }
  return m;
}

}  // namespace flipstick
