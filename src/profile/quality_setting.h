#pragma once
// Graphics quality: applies the stored level when a scene that carries it loads, and cycles it
// from the settings panel. A level is the renderer's quality level plus four post-processing
// effects switched in every profile the scene lists (PostProcessProfiles on the same object).
#include <vector>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Image;
class PostProcessProfile;
class Text;

class PostProcessProfiles : public Component {
 public:
  std::vector<Ref<PostProcessProfile>> postProcessProfiles;
  static void Describe(TypeBuilder<PostProcessProfiles>& t);
};

class QualitySetting : public Component {
 public:
  static constexpr int kTargetFrameRate = 300;
  static constexpr int kFirstRunLevel = 2;

  Ref<Text> nameQualityText;  // may be absent
  // One mark per level, lowest first: the marks up to the current level are lit, like a meter.
  std::vector<Ref<Image>> levelMarks;

  void OnCreate() override;
  void OnStart() override;
  void SetQualityGraphic();
  // The effects of a level: 0..2 none, 3 depth of field, 4 and colour grading, 5 all four;
  // above 5 the flags keep their state.
  static void ApplyEffects(int level, const std::vector<Ref<PostProcessProfile>>& profiles);

  static void Describe(TypeBuilder<QualitySetting>& t);

 private:
  // The level's name and its marks.
  void ShowLevel();
  std::vector<Ref<PostProcessProfile>> postProcessProfiles;
};

}  // namespace flipstick
