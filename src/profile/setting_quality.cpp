/*
 * Applies a stored quality level to the renderer and to a list of post-processing profiles, and
 * shows its name. The start-up path and the button path share the same sequence: set the level on
 * Quality, show the name, switch the effects. The name is read from Quality's current level, so it
 * must be shown after the level is set.
 */
#include "profile/setting_quality.h"

#include "core/saturating.h"
#include "platform/render/quality.h"
#include "platform/scene/engine.h"
#include "profile/preference_keys.h"
#include "profile/sound_manager.h"

namespace flipstick {

void ListVolume::Describe(TypeBuilder<ListVolume>& t) {
  t.Field("postProcessProfiles", &ListVolume::postProcessProfiles);
}

void SettingQuality::OnCreate() {
  // Takes a copy of the neighbouring ListVolume's references; with no such component the level
  // still applies, but no effects are switched.
  if (const ListVolume* volumes = GetComponent<ListVolume>()) postProcessProfiles = volumes->postProcessProfiles;
}

void SettingQuality::OnStart() {
  Quality::set_targetFrameRate(kTargetFrameRate);
  Preferences& prefs = engine().prefs();
  // Seeds the level once and sets the marker, so later starts keep the player's choice, level 0
  // included.
  if (prefs.GetString(keys::kFirstQualityGraphic).empty()) {
    prefs.SetInt(keys::kQualityGraphic, kFirstRunLevel);
    prefs.SetString(keys::kFirstQualityGraphic, keys::kOK);
  }
  const int level = prefs.GetInt(keys::kQualityGraphic);
  Quality::SetLevel(level, true);
  ShowLevelName();
  ApplyEffects(level, postProcessProfiles);
}

void SettingQuality::SetQualityGraphic() {
  Preferences& prefs = engine().prefs();
  // Also wraps a stored level that a build with fewer levels no longer has.
  int level = SaturatingAdd(prefs.GetInt(keys::kQualityGraphic), 1);
  // With four levels, a stored 3 becomes 4 and wraps to 0.
  if (level >= Quality::count() || level < 0) level = 0;
  prefs.SetInt(keys::kQualityGraphic, level);
  Quality::SetLevel(level, true);
  ShowLevelName();
  ApplyEffects(level, postProcessProfiles);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

void SettingQuality::ShowLevelName() {
  if (Text* label = nameQualityText.get()) label->text = Quality::current().name;
}

void SettingQuality::ApplyEffects(int level, const std::vector<Ref<PostProcessProfile>>& profiles) {
  // Levels above 5 leave the effect flags as they are instead of counting as the highest setting.
  if (level > 5) return;
  // Level 3 gives depth of field alone, level 4 adds colour grading, and level 5 adds bloom and
  // vignette together.
  const bool depthOfField = level >= 3, colorGrading = level >= 4, bloomAndVignette = level >= 5;
  for (const auto& ref : profiles) {
    PostProcessProfile* profile = ref.get();
    // Empty references in the list are passed over, so one of them does not stop the rest from
    // being switched.
    if (!profile) continue;
    profile->depthOfField.active = depthOfField;
    profile->colorGrading.active = colorGrading;
    profile->bloom.active = bloomAndVignette;
    profile->vignette.active = bloomAndVignette;
  }
}

void SettingQuality::Describe(TypeBuilder<SettingQuality>& t) {
  t.Field("nameQualityText", &SettingQuality::nameQualityText).Call("SetQualityGraphic", &SettingQuality::SetQualityGraphic);
}

}  // namespace flipstick
