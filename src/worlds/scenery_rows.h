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

class SceneryRows : public Component {
 public:
  static constexpr float kLookAhead = 10.0f;
  static constexpr int kBatch = 10;

  enum class Row { Fence, Near, Far };

  // Scene settings.
  std::string fence;                          // fence piece template
  std::vector<std::string> nearTemplates;   // near-row templates, each with PiecePlacement
  std::vector<std::string> farTemplates;   // far-row templates, each with PiecePlacement
  Vec3 fenceStart{0}, nearStart{0}, farStart{0};

  // State.
  Ref<Object> player;
  Vec3 fenceEnd{0}, nearEnd{0}, farEnd{0};
  bool fenceArmed = false, nearArmed = false, farArmed = false;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  // Lays `count` pieces of a row; `laterBatch` selects the far row's narrower gap range.
  void LayRow(Row row, int count, bool laterBatch);

  static void Describe(TypeBuilder<SceneryRows>& t);

 private:
  void LayPiece(Row row, bool laterBatch);
  void Extend(Row row, Vec3& last, bool& armed, float playerX);
  bool fenceStarted_ = false, nearStarted_ = false, farStarted_ = false;
};

}  // namespace flipstick
