#pragma once
// A group that keeps one random variant of its members: before its first frame one variant is
// drawn and shown, and every other variant is destroyed.
#include <vector>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class RandomVariant : public Component {
 public:
  std::vector<Ref<Object>> variants;  // the variants

  void OnStart() override;
  static void Describe(TypeBuilder<RandomVariant>& t);
};

}  // namespace flipstick
