#pragma once
// How a field's value is read from and written to JSON. One codec per value type; component
// types list their fields once (component_types.h) and the same table serves content loading
// and automation reads.
#include <cfloat>
#include <cmath>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/handle.h"
#include "platform/scene/object.h"

namespace flipstick {

using Json = nlohmann::json;

struct TypeInfo;

// Resolves object paths while content is loaded; also names component types for messages.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  virtual Object* ResolveObject(std::string_view path) = 0;
  virtual std::string TypeName(std::type_index type) const = 0;
  virtual const TypeInfo* FindType(std::string_view name) const = 0;
};

// Enums list their names in an EnumNames specialization (platform/content/describe.h).

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

// Decode returns an error text (what was expected) or nothing on success.
template <class V, class = void> struct FieldCodec;

// The heap storage inside a field's value: a remade component (a pooled instance's reuse) takes
// it over from the old one, so that decoding the field again allocates nothing. Text and lists
// are their own storage; a value type that holds a list names it in a specialization.
template <class V> struct FieldStorage {};
template <> struct FieldStorage<std::string> {
  static std::string& Of(std::string& v) { return v; }
};
template <class X> struct FieldStorage<std::vector<X>> {
  static std::vector<X>& Of(std::vector<X>& v) { return v; }
};
template <class V>
concept HasFieldStorage = requires(V& v) { FieldStorage<V>::Of(v); };

template <> struct FieldCodec<bool> {
  static std::optional<std::string> Decode(const Json& j, bool& v, RefResolver&) {
    if (!j.is_boolean()) return "expected true or false";
    v = j.get<bool>();
    return std::nullopt;
  }
  static Json Encode(const bool& v) { return v; }
};

template <> struct FieldCodec<int> {
  static std::optional<std::string> Decode(const Json& j, int& v, RefResolver&) {
    if (!j.is_number_integer()) return "expected a whole number";
    const auto wide = j.get<long long>();
    if (wide < INT32_MIN || wide > INT32_MAX) return "expected a 32-bit whole number";
    v = static_cast<int>(wide);
    return std::nullopt;
  }
  static Json Encode(const int& v) { return v; }
};

namespace detail {
// A number that is a float: beyond float's range it would read as infinity (and spread NaN).
inline bool IsFloat(const Json& j) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  return std::isfinite(d) && std::fabs(d) <= FLT_MAX;
}
inline constexpr const char* kExpectedFloat = "expected a number within float range";
}  // namespace detail

template <> struct FieldCodec<float> {
  static std::optional<std::string> Decode(const Json& j, float& v, RefResolver&) {
    if (!detail::IsFloat(j)) return detail::kExpectedFloat;
    v = j.get<float>();
    return std::nullopt;
  }
  static Json Encode(const float& v) { return v; }
};

template <> struct FieldCodec<std::string> {
  static std::optional<std::string> Decode(const Json& j, std::string& v, RefResolver&) {
    if (!j.is_string()) return "expected a string";
    v = j.get_ref<const std::string&>();  // assigned: the string keeps its storage
    return std::nullopt;
  }
  static Json Encode(const std::string& v) { return v; }
};

namespace detail {
template <int N, class V>
std::optional<std::string> DecodeFloats(const Json& j, V& v, int minimum = N) {
  if (!j.is_array() || static_cast<int>(j.size()) < minimum || static_cast<int>(j.size()) > N)
    return minimum == N ? "expected an array of " + std::to_string(N) + " numbers"
                        : "expected an array of " + std::to_string(minimum) + " to " + std::to_string(N) + " numbers";
  for (size_t i = 0; i < j.size(); ++i) {
    if (!IsFloat(j[i])) return "expected numbers within float range in the array";
    v[static_cast<int>(i)] = j[i].get<float>();
  }
  return std::nullopt;
}
std::optional<std::string> DecodeColor(const Json& j, Vec4& v);
}  // namespace detail

template <> struct FieldCodec<Vec2> {
  static std::optional<std::string> Decode(const Json& j, Vec2& v, RefResolver&) { return detail::DecodeFloats<2>(j, v); }
  static Json Encode(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <> struct FieldCodec<Vec3> {
  static std::optional<std::string> Decode(const Json& j, Vec3& v, RefResolver&) { return detail::DecodeFloats<3>(j, v); }
  static Json Encode(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours: [r, g, b], [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <> struct FieldCodec<Vec4> {
  static std::optional<std::string> Decode(const Json& j, Vec4& v, RefResolver&) { return detail::DecodeColor(j, v); }
  static Json Encode(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler degrees.
template <> struct FieldCodec<Quat> {
  static std::optional<std::string> Decode(const Json& j, Quat& v, RefResolver&) {
    Vec3 e{0.0f};
    if (auto err = detail::DecodeFloats<3>(j, e)) return "expected Euler degrees: an array of 3 numbers";
    v = FromEulerDegrees(e);
    return std::nullopt;
  }
  static Json Encode(const Quat& v) { return FieldCodec<Vec3>::Encode(ToEulerDegrees(v)); }
};

template <NamedEnum E> struct FieldCodec<E> {
  static std::optional<std::string> Decode(const Json& j, E& v, RefResolver&) {
    if (j.is_string()) {
      for (const auto& [value, name] : EnumNames<E>::values)
        if (j.get_ref<const std::string&>() == name) {
          v = value;
          return std::nullopt;
        }
    }
    std::string names;
    for (const auto& [value, name] : EnumNames<E>::values) names += (names.empty() ? "" : ", ") + std::string(name);
    return "expected one of " + names;
  }
  static Json Encode(const E& v) {
    for (const auto& [value, name] : EnumNames<E>::values)
      if (value == v) return name;
    return static_cast<int>(v);
  }
};

// References to objects and components are paths.
template <> struct FieldCodec<Ref<Object>> {
  static std::optional<std::string> Decode(const Json& j, Ref<Object>& v, RefResolver& r) {
    if (j.is_null()) {
      v = nullptr;
      return std::nullopt;
    }
    if (!j.is_string()) return "expected a path to an object";
    const std::string& path = j.get_ref<const std::string&>();
    Object* o = r.ResolveObject(path);
    if (!o) return "expected a path to an object; nothing is at \"" + path + "\"";
    v = o;
    return std::nullopt;
  }
  static Json Encode(const Ref<Object>& v) { return v ? Json(v->path()) : Json(nullptr); }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::optional<std::string> Decode(const Json& j, Ref<T>& v, RefResolver& r) {
    if (j.is_null()) {
      v = nullptr;
      return std::nullopt;
    }
    auto want = [&] { return "expected a path to an object with " + r.TypeName(typeid(T)); };
    if (!j.is_string()) return want();
    const std::string& path = j.get_ref<const std::string&>();
    Object* o = r.ResolveObject(path);
    if (!o) return want() + "; nothing is at \"" + path + "\"";
    T* c = o->GetComponent<T>();
    if (!c) return want() + "; \"" + path + "\" has none";
    v = c;
    return std::nullopt;
  }
  static Json Encode(const Ref<T>& v) { return v ? Json(v->object().path()) : Json(nullptr); }
};

template <class V> struct FieldCodec<std::vector<V>> {
  static std::optional<std::string> Decode(const Json& j, std::vector<V>& v, RefResolver& r) {
    if (!j.is_array()) return "expected an array";
    // Checked item by item first, so that a bad list leaves the field as it was; then decoded in
    // place, where the list and its items keep their storage.
    for (size_t i = 0; i < j.size(); ++i) {
      V check{};
      if (auto err = FieldCodec<V>::Decode(j[i], check, r)) return "item " + std::to_string(i) + ": " + *err;
    }
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      v[i] = V{};  // each item from its defaults, as a new list's would be
      FieldCodec<V>::Decode(j[i], v[i], r);
    }
    return std::nullopt;
  }
  static Json Encode(const std::vector<V>& v) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(FieldCodec<V>::Encode(item));
    return out;
  }
};

}  // namespace flipstick
