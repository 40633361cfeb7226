#include "platform/render/view_volume.h"

namespace flipstick {

Box TransformBox(const Box& local, const Mat4& m) {
  if (local.empty()) return local;
  // The centre moves by the matrix; the half size becomes the sum of the absolute columns.
  const Vec3 centre = (local.min + local.max) * 0.5f, half = (local.max - local.min) * 0.5f;
  const Vec3 c = Vec3(m * Vec4(centre, 1.0f));
  const Vec3 h = glm::abs(Vec3(m[0])) * half.x + glm::abs(Vec3(m[1])) * half.y + glm::abs(Vec3(m[2])) * half.z;
  return {c - h, c + h};
}

ViewVolume::ViewVolume(const Mat4& m) {
  // Each plane is the last row plus or minus one of the others (the matrix is column-major).
  const auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  for (int i = 0; i < 3; ++i) {
    planes_[2 * i] = row(3) + row(i);
    planes_[2 * i + 1] = row(3) - row(i);
  }
  for (Vec4& p : planes_) {
    const float length = glm::length(Vec3(p));
    if (length > 0.0f) p /= length;
  }
}

bool ViewVolume::MaySee(const Box& box) const {
  if (box.empty()) return false;
  const Vec3 centre = (box.min + box.max) * 0.5f, half = (box.max - box.min) * 0.5f;
  // Distances are in world units once the planes are normalised; a millimetre of margin keeps
  // what rounding in the GPU's transform might still put on the edge.
  constexpr float kMargin = 1e-3f;
  for (const Vec4& p : planes_) {
    const float reach = glm::dot(glm::abs(Vec3(p)), half);
    if (glm::dot(Vec3(p), centre) + p.w + reach < -kMargin) return false;
  }
  return true;
}

}  // namespace flipstick
