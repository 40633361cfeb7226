#pragma once
// An obstacle that slides back and forth along x, 2.5 units either side of where it started,
// faster as it keeps moving: the speed steps up every 20 s, from 0.5 to 1.75 units per second.
#include <array>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class SlidingProp : public Component {
 public:
  enum class TypeMovemet { Left = 0, Right = 1 };
  static constexpr float kHalfTravel = 2.5f;

  float time = 0.0f;  // seconds the obstacle has been moving
  int level = 1;      // speed level 1..6, from time
  float speed = 0.5f; // units per second, from time
  Vec3 firstPosition{0};
  TypeMovemet typeMovemet = TypeMovemet::Right;
  Ref<Object> myTransform;  // the obstacle itself

  // Level and speed for a moving time: up to 20 s level 1 at 0.5, each further 20 s one
  // level and 0.25 faster, above 100 s level 6 at 1.75.
  struct Pace {
    int level;
    float speed;
  };
  static Pace PaceAt(float seconds);

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<SlidingProp>& t);
};

template <> struct EnumNames<SlidingProp::TypeMovemet> {
  static constexpr std::array values{std::pair{SlidingProp::TypeMovemet::Left, "Left"},
                                     std::pair{SlidingProp::TypeMovemet::Right, "Right"}};
};

}  // namespace flipstick
