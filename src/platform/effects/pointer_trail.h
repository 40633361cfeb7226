#pragma once
// The trail a finger leaves on the screen while it swipes the game (not a press that a button
// took): the last points of the held pointer, drawn by the widget pass as a stroke that tapers
// and fades behind the finger. A fixed ring of points; nothing is allocated while it runs, and
// without drawn frames it does not run at all.
#include <algorithm>
#include <array>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class PointerTrail : public Component {
 public:
  static constexpr int kPoints = 32;
  float seconds = 0.2f;  // how long a point of the trail lasts
  float width = 34.0f;   // canvas units, at the finger
  Vec4 color{1.0f, 1.0f, 1.0f, 0.75f};

  // The stroke as dots of `f(centre, radius, alpha)` in screen pixels, newest first; at most
  // `maxDots` of them. `pixelsPerUnit` turns canvas units into pixels.
  template <class F> void Dots(float pixelsPerUnit, int maxDots, F&& f) const;
  int points() const { return count_; }

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<PointerTrail>& t);

 private:
  struct Point {
    Vec2 position;
    double time;
  };
  const Point& At(int i) const { return points_[static_cast<size_t>((head_ - i + kPoints) % kPoints)]; }  // 0: newest
  std::array<Point, kPoints> points_{};
  int head_ = 0, count_ = 0;
  double now_ = 0.0;
};

template <class F> void PointerTrail::Dots(float pixelsPerUnit, int maxDots, F&& f) const {
  // Thick and bright at the finger, thinning along the stroke and fading with age.
  const float full = width * 0.5f * pixelsPerUnit;
  float total = 0.0f;
  for (int i = 0; i + 1 < count_; ++i) total += Length(At(i + 1).position - At(i).position);
  float along = 0.0f;
  int dots = 0;
  for (int i = 0; i + 1 < count_ && dots < maxDots; ++i) {
    const Point& a = At(i);
    const Point& b = At(i + 1);
    const float ageA = static_cast<float>(now_ - a.time) / seconds, ageB = static_cast<float>(now_ - b.time) / seconds;
    if (ageA >= 1.0f) break;
    const float length = Length(b.position - a.position);
    for (float s = 0.0f; s < length && dots < maxDots; ++dots) {
      const float k = length > 0.0f ? s / length : 0.0f;
      const float left = 1.0f - std::min(1.0f, ageA + (ageB - ageA) * k);
      const float taper = total > 0.0f ? 1.0f - 0.8f * (along + s) / total : 1.0f;
      const float radius = full * left * taper;
      f(a.position + (b.position - a.position) * k, radius, color.a * left);
      s += std::max(1.5f, radius * 0.5f);
    }
    along += length;
  }
}

}  // namespace flipstick
