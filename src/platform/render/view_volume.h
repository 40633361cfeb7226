#pragma once
// What a view can see, tested on boxes: the renderer leaves out of a pass the meshes whose
// bounds lie wholly outside its clip volume (the camera's frustum, the sun's shadow box). The
// GPU would clip every triangle of them anyway, but only after transforming every vertex.
#include "core/math.h"

namespace flipstick {

// An axis-aligned box; empty (min > max) until a point is added.
struct Box {
  Vec3 min{1e30f};
  Vec3 max{-1e30f};
  void Add(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool empty() const { return min.x > max.x; }
};

// The box around `local` after `transform` (affine).
Box TransformBox(const Box& local, const Mat4& transform);

// The six planes of a view-projection matrix's clip volume (-w <= x, y, z <= w).
class ViewVolume {
 public:
  explicit ViewVolume(const Mat4& viewProjection);
  // False only when the whole box is outside one plane by more than a rounding margin, so
  // nothing of what it bounds could reach a pixel.
  bool MaySee(const Box& box) const;

 private:
  Vec4 planes_[6];
};

}  // namespace flipstick
