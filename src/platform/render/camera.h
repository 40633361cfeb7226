#pragma once
// The camera and its projection, without GL: gameplay (the swipe, the follow camera) and
// headless runs use the same maths the renderer draws with.
//
// A camera looks along its transform's forward (+z), with +x to the right of the screen and +y
// up. Screen points are pixels from the bottom-left corner of the engine's screen, like the
// pointer; their z is the distance in front of the camera, along its forward.
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class Engine;

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  // The first active camera on an object tagged "MainCamera", else the first active camera.
  static Camera* main(Engine& engine);

  float aspect() const;  // screen width over height
  // World to camera space: +z forward, +x right, +y up. The camera's scale is ignored.
  Mat4 ViewMatrix() const;
  // Camera space to clip space (OpenGL's -1..1 depth range), for `aspect`.
  Mat4 ProjectionMatrix(float aspectRatio) const;
  Mat4 ProjectionMatrix() const { return ProjectionMatrix(aspect()); }

  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // Inverse of WorldToScreenPoint: screen.z is the distance in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;  // 0..1 across the screen
  Ray ScreenPointToRay(Vec2 screen) const;

  static void Describe(TypeBuilder<Camera>& t);
};

}  // namespace flipstick
