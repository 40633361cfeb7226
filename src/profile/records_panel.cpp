/*
 * Fills five labels from the preferences, distance and time through shared formatters and the
 * others as plain integers. No value is kept in the component, so a record changed while the panel
 * exists appears only after another Refresh, which Describe makes callable by name.
 */
#include "profile/records_panel.h"

#include "core/labels.h"
#include "core/preference_keys.h"
#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

namespace {
// An absent label is skipped, so a panel can carry just some of the five.
void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->text = text;
}
}  // namespace

void RecordsPanel::Refresh() {
  const Preferences& prefs = engine().prefs();
  // The same formats as the records in play.
  SetText(distanceText, DistanceLabel(prefs.GetFloat(keys::kBestDistance)));
  // This label takes kBestScore, while scoreText takes kBestScoreGameplay4; the similar key names
  // are easy to mix up.
  SetText(flipsText, std::to_string(prefs.GetInt(keys::kBestScore)));
  SetText(timeText, ClockLabel(prefs.GetFloat(keys::kBestTime)));
  SetText(scoreText, std::to_string(prefs.GetInt(keys::kBestScoreGameplay4)));
  SetText(ratingText, std::to_string(prefs.GetInt(keys::kElo)));
}

void RecordsPanel::Describe(TypeBuilder<RecordsPanel>& t) {
  t.Field("distanceText", &RecordsPanel::distanceText)
      .Field("flipsText", &RecordsPanel::flipsText)
      .Field("timeText", &RecordsPanel::timeText)
      .Field("scoreText", &RecordsPanel::scoreText)
      .Field("ratingText", &RecordsPanel::ratingText)
      .Call("Refresh", &RecordsPanel::Refresh);
}

}  // namespace flipstick
