#pragma once
// Three rows of scenery laid ahead of the player along +x: a fence, a near row and a far row.
// Each piece gets a small random depth offset (and the near row a small turn) so the rows do
// not look repeated. Offline the rows grow in batches of ten as the player nears their ends.
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class DynamicBackground1 : public Component {
 public:
  static constexpr float kLookAhead = 10.0f;
  static constexpr int kBatch = 10;

  enum class Row { Fence, Near, Far };

  // Scene settings.
  std::string fence;                          // fence piece template
  std::vector<std::string> listBackground1;   // near-row templates, each with MainObject
  std::vector<std::string> listBackground2;   // far-row templates, each with MainObject
  Vec3 firstPositionFence{0}, firstPositionBackground1{0}, firstPositionBackground2{0};

  // State.
  Ref<Object> player;
  Vec3 lastPositionFence{0}, lastPositionBackground1{0}, lastPositionBackground2{0};
  bool onceTime1 = false, onceTime2 = false, onceTime3 = false;

  void OnStart() override;
  void OnFrame() override;

  // Lays `count` pieces of a row; `laterBatch` selects the far row's narrower gap range.
  void LayRow(Row row, int count, bool laterBatch);

  static void Describe(TypeBuilder<DynamicBackground1>& t);

 private:
  void LayPiece(Row row, bool laterBatch);
  void Extend(Row row, Vec3& last, bool& latch, float playerX);
  bool fenceStarted_ = false, nearStarted_ = false, farStarted_ = false;
};

}  // namespace flipstick
