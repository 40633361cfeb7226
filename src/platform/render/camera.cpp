/*
 * Finds the camera a scene is seen through and converts points between world, viewport and screen
 * space. View and projection are rebuilt from the transform and the public fields on each call, so
 * there is no cached matrix to refresh. The way to the screen goes through both matrices; the way
 * back works straight from the field of view, so the two must be changed together.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/scene/engine.h"

namespace flipstick {

Camera* Camera::main(Engine& engine) {
  // Tagged cameras first, so a scene can add helper cameras without stealing the view.
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  for (const Scene* scene : {&engine.activeScene(), &engine.persistentScene()}) {
    scene->ForEachObject([&](Object& o) {
      // ForEachObject goes on after a match, so later objects fall out here once a tagged camera
      // is found.
      if (tagged || !o.activeInHierarchy()) return;
      Camera* c = o.GetComponent<Camera>();
      if (!c || !c->enabled()) return;
      if (o.CompareTag("MainCamera")) tagged = c;
      else if (!first) first = c;
    });
    // A tagged camera in the persistent scene still beats an untagged one in the active scene:
    // `first` is returned only after both are searched.
    if (tagged) return tagged;
  }
  return first;
}

float Camera::aspect() const {
  const Vec2 s = engine().screenSize();
  return s.y > 0.0f ? s.x / s.y : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  const Mat4 world = glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspectRatio) const {
  // Left-handed: camera space looks down +z (see the header).
  const float f = 1.0f / std::tan(glm::radians(fieldOfView) * 0.5f);
  const float n = nearClipPlane, fa = farClipPlane;
  Mat4 p(0.0f);
  p[0][0] = f / aspectRatio;
  p[1][1] = f;
  // After the divide, depth is -1 at the near plane and 1 at the far one: z = n gives -n over w =
  // n.
  p[2][2] = (fa + n) / (fa - n);
  p[2][3] = 1.0f;
  p[3][2] = -2.0f * fa * n / (fa - n);
  return p;
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = ProjectionMatrix() * view;
  // Points behind the camera project mirrored, as the projective maths does; z tells them apart.
  const float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  const Vec2 s = engine().screenSize();
  return {v.x * s.x, v.y * s.y, v.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  const Vec2 s = engine().screenSize();
  // On a screen 1080 wide, x = 810 becomes 0.5; a zero-sized screen maps to the centre.
  const float ndcX = s.x > 0.0f ? screen.x / s.x * 2.0f - 1.0f : 0.0f;
  const float ndcY = s.y > 0.0f ? screen.y / s.y * 2.0f - 1.0f : 0.0f;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  const Vec3 view{ndcX * halfHeight * aspect() * screen.z, ndcY * halfHeight * screen.z, screen.z};
  return transform().position() + transform().rotation() * view;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const Vec3 origin = transform().position();
  const Vec3 far = ScreenToWorldPoint(Vec3(screen, 1.0f));
  return {origin, glm::normalize(far - origin)};
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);
}

}  // namespace flipstick
