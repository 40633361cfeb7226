/*
 * Keeps the renderer, the post-processing profiles and the settings display at one stored quality
 * level. OnCreate takes over the profile list, OnStart applies the stored level, and
 * SetQualityGraphic steps it and repeats the same calls. Quality::SetLevel has to come before
 * ShowLevel, which reads the level back from Quality and not from the preferences.
 */
#include "profile/quality_setting.h"
#include "platform/widgets/widgets.h"
#include "platform/render/post_process.h"
#include "platform/content/component_types.h"

#include "core/saturating.h"
#include "platform/render/quality.h"
#include "platform/scene/engine.h"
#include "core/preference_keys.h"
#include "profile/sound_manager.h"

namespace flipstick {

void PostProcessProfiles::Describe(TypeBuilder<PostProcessProfiles>& t) {
  t.Field("postProcessProfiles", &PostProcessProfiles::postProcessProfiles);
}

void QualitySetting::OnCreate() {
  // The list is copied from the component on the same object. Without that component it stays
  // empty and ApplyEffects has nothing to switch.
  if (const PostProcessProfiles* volumes = GetComponent<PostProcessProfiles>()) postProcessProfiles = volumes->postProcessProfiles;
}

void QualitySetting::OnStart() {
  Quality::set_targetFrameRate(kTargetFrameRate);
  Preferences& prefs = engine().prefs();
  // An empty marker means no level has been chosen yet; a stored level 0 is a valid choice and
  // must not be replaced by kFirstRunLevel.
  if (prefs.GetString(keys::kFirstQualityGraphic).empty()) {
    prefs.SetInt(keys::kQualityGraphic, kFirstRunLevel);
    prefs.SetString(keys::kFirstQualityGraphic, keys::kOK);
  }
  const int level = prefs.GetInt(keys::kQualityGraphic);
  Quality::SetLevel(level, true);
  ShowLevel();
  ApplyEffects(level, postProcessProfiles);
}

void QualitySetting::SetQualityGraphic() {
  Preferences& prefs = engine().prefs();
  // Also wraps a stored level that a build with fewer levels no longer has.
  int level = SaturatingAdd(prefs.GetInt(keys::kQualityGraphic), 1);
  // With six levels, a stored 5 becomes 6 and wraps to 0, and a stored 9 becomes 10 and wraps as
  // well.
  if (level >= Quality::count() || level < 0) level = 0;
  prefs.SetInt(keys::kQualityGraphic, level);
  Quality::SetLevel(level, true);
  ShowLevel();
  ApplyEffects(level, postProcessProfiles);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

void QualitySetting::ShowLevel() {
  if (Text* label = nameQualityText.get()) label->text = Quality::current().name;
  constexpr float kUnlit = 0.3f;  // opacity of a mark above the current level
  // Marks count from 0 like the levels, so level 2 lights the first three and dims the rest. Only
  // the alpha changes; the mark keeps its colour.
  for (size_t i = 0; i < levelMarks.size(); ++i)
    if (Image* mark = levelMarks[i].get()) mark->color.a = static_cast<int>(i) <= Quality::level() ? 1.0f : kUnlit;
}

void QualitySetting::ApplyEffects(int level, const std::vector<Ref<PostProcessProfile>>& profiles) {
  if (level > 5) return;
  // Each threshold includes the ones below it. A negative level gets past the check above and
  // turns all four effects off.
  const bool depthOfField = level >= 3, colorGrading = level >= 4, bloomAndVignette = level >= 5;
  for (const auto& ref : profiles) {
    PostProcessProfile* profile = ref.get();
    if (!profile) continue;
    // Every flag is written both ways, so stepping from 5 back to 0 switches off what the higher
    // level had switched on.
    profile->depthOfField.active = depthOfField;
    profile->colorGrading.active = colorGrading;
    profile->bloom.active = bloomAndVignette;
    profile->vignette.active = bloomAndVignette;
  }
}

void QualitySetting::Describe(TypeBuilder<QualitySetting>& t) {
  // The profile list is not described here because OnCreate fills it from the neighbouring
  // component.
  t.Field("nameQualityText", &QualitySetting::nameQualityText)
      .Field("levelMarks", &QualitySetting::levelMarks)
      .Call("SetQualityGraphic", &QualitySetting::SetQualityGraphic);
}

}  // namespace flipstick
