/*
 * Features one game per popup, chosen by a counter in the preferences. OnStart reads the counter,
 * fills the cover, name and store button from it, then moves it on, so the next instance starts
 * one step further. The click handler carries the chosen index to LinkToStore, which checks it
 * again before asking the application for the store page.
 */
#include "profile/more_games_popup.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include "core/saturating.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "core/preference_keys.h"

namespace flipstick {

void MoreGamesPopup::OnStart() {
  Preferences& prefs = engine().prefs();
  // The marker string tells a first run from a stored index of 0, so the seeding with
  // kFirstRunGame happens only while it is empty.
  if (prefs.GetString(keys::kFirstIDGamePopupAds).empty()) {
    prefs.SetInt(keys::kIDGamePopupAds, kFirstRunGame);
    prefs.SetString(keys::kFirstIDGamePopupAds, keys::kOK);
  }
  int id = prefs.GetInt(keys::kIDGamePopupAds);
  // A damaged store value must not index past the lists; it restarts the rotation.
  if (id < 0 || id >= kGameCount) id = 0;
  shownGame_ = id;
  const auto at = static_cast<size_t>(id);
  // A list shorter than kGameCount leaves its widget as it was.
  if (Image* cover = coverImage.get(); cover && at < listCover.size()) cover->picture = listCover[at];
  if (Text* name = nameGameText.get(); name && at < listNameGame.size()) name->text = listNameGame[at];
  if (Button* button = buttonLinkToStore.get()) {
    const Ref<MoreGamesPopup> self(this);
    // The index is captured by value because the stored counter has already moved on when the
    // click comes.
    button->AddClickHandler([self, id] {
      if (MoreGamesPopup* popup = self.get()) popup->LinkToStore(id);
    });
  }
  // 19, 0, 1, ..., 17, 19, 0, ...: game 18 is left out of the rotation.
  prefs.SetInt(keys::kIDGamePopupAds, SaturatingAdd(id, 1));
  // Showing 17 stores 18, which becomes 19 here; showing 19 stores 20, which the next line turns
  // into 0.
  if (prefs.GetInt(keys::kIDGamePopupAds) == 18) prefs.SetInt(keys::kIDGamePopupAds, 19);
  if (prefs.GetInt(keys::kIDGamePopupAds) >= 20) prefs.SetInt(keys::kIDGamePopupAds, 0);
}

void MoreGamesPopup::LinkToStore(int idGame) {
  // Describe exposes this method by name, so it cannot rely on the range check in OnStart.
  if (idGame < 0 || idGame > 19) return;
  if (Application* app = engine().system<Application>()) app->OpenStoreLink(idGame);
}

void MoreGamesPopup::Describe(TypeBuilder<MoreGamesPopup>& t) {
  t.Field("listCover", &MoreGamesPopup::listCover)
      .Field("listNameGame", &MoreGamesPopup::listNameGame)
      .Field("coverImage", &MoreGamesPopup::coverImage)
      .Field("nameGameText", &MoreGamesPopup::nameGameText)
      .Field("buttonLinkToStore", &MoreGamesPopup::buttonLinkToStore)
      .Call("LinkToStore", &MoreGamesPopup::LinkToStore);
}

}  // namespace flipstick
