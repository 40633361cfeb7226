#pragma once
// Vector, rotation and interpolation conventions shared by every layer.
// Play runs along +x, y is up. Rotations are quaternions; Euler angles are degrees applied
// about z, then x, then y (so a flip about z reads back cleanly), each read back in [0, 360).
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace flipstick {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Two vectors are equal when the squared length of their difference is below this.
inline constexpr float kVectorEpsilonSquared = 9.9999994e-11f;

inline bool ApproxEqual(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < kVectorEpsilonSquared;
}
inline bool IsZeroVelocity(const Vec3& v) { return glm::dot(v, v) < kVectorEpsilonSquared; }

// The vector operations game code uses, so that only this header names the vector library.
inline float Length(const Vec2& v) { return glm::length(v); }
inline float Length(const Vec3& v) { return glm::length(v); }
inline float Dot(const Vec2& a, const Vec2& b) { return glm::dot(a, b); }
inline float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
inline float Radians(float degrees) { return glm::radians(degrees); }
// A turn of `radians` about `axis` (a unit vector).
inline Quat AngleAxis(float radians, const Vec3& axis) { return glm::angleAxis(radians, axis); }

// No NaN and no infinity in any component: what may enter the physics or the game's state.
inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// a + (b - a) * t with t limited to [0, 1].
inline float Lerp(float a, float b, float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return a + (b - a) * t;
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

inline const Quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

Quat FromEulerDegrees(const Vec3& degrees);
// Euler degrees of a rotation, each component in [0, 360).
Vec3 ToEulerDegrees(const Quat& rotation);
// Wraps any angle in degrees into [0, 360).
float WrapDegrees(float degrees);

}  // namespace flipstick
