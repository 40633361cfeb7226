/*
 * Reads a primitive shape from JSON, writes it back, hashes it and turns it into a mesh. Decoding
 * fills a fresh shape and replaces the caller's only once everything has been accepted, so a
 * failed decode leaves the old value in place. One table of parameter names per kind decides both
 * which keys are accepted and which are written. Outlines also get a trial extrusion, so that one
 * without faces is reported while content is read.
 */
#include "platform/mesh/mesh_shape.h"

#include <cmath>
#include <string_view>

namespace flipstick {

namespace {

// Whether an extrusion of the outline has faces. Templates are decoded each time they are
// built, so outlines seen before are answered without triangulating them again.
bool EnclosesArea(const std::vector<Vec2>& outline) {
  // Keeps every distinct outline it is asked about, with its answer, and searches them in turn by
  // exact comparison. A refused outline is remembered too.
  static std::vector<std::pair<std::vector<Vec2>, bool>> seen;
  for (const auto& [o, encloses] : seen)
    if (o == outline) return encloses;
  // The depth of 1 is arbitrary: whether there are faces depends on the outline alone.
  const bool encloses = MakeExtrusion(outline, 1.0f).triangleCount() > 0;
  seen.emplace_back(outline, encloses);
  return encloses;
}

}  // namespace

FieldHash& FieldHash::Mix(const MeshShape& s) {
  // Fields are mixed one by one because the shape holds a vector, whose bytes are not its
  // contents. All of them count, even those the kind does not use, just as in operator==: two
  // boxes that differ only in radius are different shapes. A new field belongs here too.
  Mix(s.kind).Mix(s.size).Mix(s.radius).Mix(s.height).Mix(s.tubeRadius).Mix(s.segments).Mix(s.rings).Mix(s.depth);
  for (const Vec2& v : s.outline) Mix(v);
  // The point count closes the run of points, so outlines of different lengths also differ in what
  // is mixed last.
  return Mix(s.outline.size());
}

MeshData BuildMesh(const MeshShape& s) {
  switch (s.kind) {
    case MeshKind::Box: return MakeBox(s.size);
    case MeshKind::Cylinder: return MakeCylinder(s.radius, s.height, s.segments);
    case MeshKind::Cone: return MakeCone(s.radius, s.height, s.segments);
    case MeshKind::Sphere: return MakeSphere(s.radius, s.segments, s.rings);
    // Rings count from pole to pole while the generator wants them per cap, so the half is rounded
    // up: 12 gives 6 and 5 gives 3.
    case MeshKind::Capsule: return MakeCapsule(s.radius, s.height, s.segments, (s.rings + 1) / 2);
    case MeshKind::Torus: return MakeTorus(s.radius, s.tubeRadius, s.segments, s.rings);
    case MeshKind::Extrusion: return MakeExtrusion(s.outline, s.depth);
  }
  return {};
}

namespace detail {

namespace {

// The parameters each shape takes; any other key is a mistake worth reporting.
const std::vector<std::string_view>& KeysOf(MeshKind kind) {
  // Each name listed here needs a branch in both DecodeMeshShape and EncodeMeshShape. Without one,
  // the key would be accepted and ignored, or left out when writing.
  static const std::vector<std::string_view> box{"size"}, round{"radius", "height", "segments"},
      sphere{"radius", "segments", "rings"}, capsule{"radius", "height", "segments", "rings"},
      torus{"radius", "tubeRadius", "segments", "rings"}, extrusion{"outline", "depth"};
  switch (kind) {
    case MeshKind::Box: return box;
    case MeshKind::Cylinder:
    case MeshKind::Cone: return round;
    case MeshKind::Sphere: return sphere;
    case MeshKind::Capsule: return capsule;
    case MeshKind::Torus: return torus;
    case MeshKind::Extrusion: return extrusion;
  }
  return box;
}

std::optional<std::string> Positive(const Json& j, const char* key, float& out) {
  // Tests the value as a float, the type it is stored in, so a number too small for one counts as
  // 0 and is refused. The negated comparison also catches NaN, and isfinite catches infinity. The
  // output is written only on success.
  if (!j.is_number() || !(j.get<float>() > 0.0f) || !std::isfinite(j.get<float>()))
    return std::string("\"") + key + "\": expected a number above 0";
  out = j.get<float>();
  return std::nullopt;
}

std::optional<std::string> Count(const Json& j, const char* key, int minimum, int& out) {
  constexpr int kMaximum = 256;
  // Compares as long long, so a number beyond the range of int is refused before it is narrowed.
  if (!j.is_number_integer() || j.get<long long>() < minimum || j.get<long long>() > kMaximum)
    return std::string("\"") + key + "\": expected a whole number from " + std::to_string(minimum) + " to " +
           std::to_string(kMaximum);
  out = j.get<int>();
  return std::nullopt;
}

std::optional<std::string> DecodeKind(const Json& j, MeshKind& kind) {
  for (const auto& [value, name] : EnumNames<MeshKind>::values) {
    // Names match exactly, including case. A value that is not a string falls through to the
    // error, which lists the names from the same table.
    if (j.is_string() && j.get_ref<const std::string&>() == name) {
      kind = value;
      return std::nullopt;
    }
  }
  std::string names;
  for (const auto& [value, name] : EnumNames<MeshKind>::values) names += (names.empty() ? "" : ", ") + std::string(name);
  return "expected a shape: one of " + names;
}

}  // namespace

std::optional<std::string> DecodeMeshShape(const Json& j, MeshShape& v) {
  // Starts from the defaults, not from v, so a parameter left out of the JSON gets its default
  // instead of keeping the field's earlier value.
  MeshShape out;
  // The outline is read here first, so that a bad shape leaves the field as it was.
  thread_local std::vector<Vec2> outline;
  // The buffer outlives the call, so points from an earlier shape must go first; clearing keeps
  // its capacity for reuse.
  outline.clear();
  if (j.is_string()) {
    if (auto err = DecodeKind(j, out.kind)) return err;
    v = std::move(out);
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains("shape"))
    return "expected a shape name or an object {\"shape\": name, parameters...}";
  // The kind has to be known before the other keys are looked at, since it decides which of them
  // are allowed, wherever "shape" stands in the object.
  if (auto err = DecodeKind(j["shape"], out.kind)) return "\"shape\": " + *err;
  const auto& keys = KeysOf(out.kind);
  for (const auto& [key, value] : j.items()) {
    if (key == "shape") continue;
    bool known = false;
    for (std::string_view k : keys) known = known || k == key;
    if (!known) {
      std::string list;
      for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
      // Reading the shape as a string cannot fail here, because DecodeKind has already matched it
      // to a name.
      return "\"" + key + "\": not a parameter of " + j["shape"].get<std::string>() + " (it takes " + list + ")";
    }
    std::optional<std::string> err;
    if (key == "size") {
      if (!value.is_array() || value.size() != 3) return std::string("\"size\": expected [x, y, z] above 0");
      // Stops at the first bad component, so its error is not overwritten by a later one that
      // passes.
      for (size_t i = 0; i < 3 && !err; ++i) err = Positive(value[i], "size", out.size[static_cast<int>(i)]);
    } else if (key == "radius") {
      err = Positive(value, "radius", out.radius);
    } else if (key == "height") {
      err = Positive(value, "height", out.height);
    } else if (key == "tubeRadius") {
      err = Positive(value, "tubeRadius", out.tubeRadius);
    } else if (key == "depth") {
      err = Positive(value, "depth", out.depth);
    } else if (key == "segments") {
      err = Count(value, "segments", 3, out.segments);
    } else if (key == "rings") {
      // A torus counts rings around its tube, which needs at least 3 to enclose anything; from
      // pole to pole 2 are enough. These are the same minimums the generators raise to.
      err = Count(value, "rings", out.kind == MeshKind::Torus ? 3 : 2, out.rings);
    } else if (key == "outline") {
      if (!value.is_array() || value.size() < 3) return std::string("\"outline\": expected at least 3 points [x, y]");
      outline.clear();
      for (const Json& point : value) {
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
          return std::string("\"outline\": expected points [x, y]");
        outline.emplace_back(point[0].get<float>(), point[1].get<float>());
      }
    }
    if (err) return err;
  }
  if (out.kind == MeshKind::Extrusion) {
    // An outline that was given has at least 3 points by now, so an empty one means the key was
    // absent.
    if (outline.empty()) return std::string("\"outline\": an Extrusion needs an outline of at least 3 points");
    if (!EnclosesArea(outline))
      return std::string("\"outline\": expected a polygon that encloses some area");
    // Only now does the field change: into its own storage, which a revived component keeps.
    out.outline = std::move(v.outline);
    // Copies instead of moving, so the scratch buffer keeps its capacity as well. From the move
    // above until v is assigned below, v has lost its outline, so no error may be returned in
    // between.
    out.outline.assign(outline.begin(), outline.end());
  }
  v = std::move(out);
  return std::nullopt;
}

Json EncodeMeshShape(const MeshShape& v) {
  Json out{{"shape", FieldCodec<MeshKind>::Encode(v.kind)}};
  // Writes every parameter the kind takes, even at its default, and none of the others, so the
  // decoder accepts each key it finds.
  for (std::string_view key : KeysOf(v.kind)) {
    if (key == "size") out["size"] = Json::array({v.size.x, v.size.y, v.size.z});
    else if (key == "radius") out["radius"] = v.radius;
    else if (key == "height") out["height"] = v.height;
    else if (key == "tubeRadius") out["tubeRadius"] = v.tubeRadius;
    else if (key == "depth") out["depth"] = v.depth;
    else if (key == "segments") out["segments"] = v.segments;
    else if (key == "rings") out["rings"] = v.rings;
    else if (key == "outline") {
      Json points = Json::array();
      for (const Vec2& p : v.outline) points.push_back(Json::array({p.x, p.y}));
      out["outline"] = std::move(points);
    }
  }
  return out;
}

}  // namespace detail
}  // namespace flipstick
