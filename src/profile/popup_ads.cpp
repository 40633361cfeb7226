/*
 * Shows one entry of two parallel lists and advances the stored rotation counter in the same
 * OnStart. The index is fixed for the life of the instance: the click handler holds its own copy
 * and passes it to LinkToStore, which hands it to the application when it is in range.
 */
#include "profile/popup_ads.h"

#include "core/saturating.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "profile/preference_keys.h"

namespace flipstick {

void PopupAds::OnStart() {
  Preferences& prefs = engine().prefs();
  // Seeds the rotation once; afterwards the marker keeps a stored 0 from being taken for a missing
  // value.
  if (prefs.GetString(keys::kFirstIDGamePopupAds).empty()) {
    prefs.SetInt(keys::kIDGamePopupAds, kFirstRunGame);
    prefs.SetString(keys::kFirstIDGamePopupAds, keys::kOK);
  }
  int id = prefs.GetInt(keys::kIDGamePopupAds);
  // A damaged store value must not index past the lists; it restarts the rotation.
  if (id < 0 || id >= kGameCount) id = 0;
  shownGame_ = id;
  const auto at = static_cast<size_t>(id);
  // Each list is checked on its own, so a missing name does not keep the cover from showing.
  if (Image* cover = coverImage.get(); cover && at < listCover.size()) cover->picture = listCover[at];
  if (Text* name = nameGameText.get(); name && at < listNameGame.size()) name->text = listNameGame[at];
  if (Button* button = buttonLinkToStore.get()) {
    const Ref<PopupAds> self(this);
    // The popup is reached through a Ref that is tested on each click, not through a bare pointer.
    button->AddClickHandler([self, id] {
      if (PopupAds* popup = self.get()) popup->LinkToStore(id);
    });
  }
  // 19, 0, 1, ..., 17, 19, 0, ...: game 18 is left out of the rotation.
  prefs.SetInt(keys::kIDGamePopupAds, SaturatingAdd(id, 1));
  // These two steps apply to the value just stored: 18 is moved up to 19, and 20 goes back to 0.
  if (prefs.GetInt(keys::kIDGamePopupAds) == 18) prefs.SetInt(keys::kIDGamePopupAds, 19);
  if (prefs.GetInt(keys::kIDGamePopupAds) >= 20) prefs.SetInt(keys::kIDGamePopupAds, 0);
}

void PopupAds::LinkToStore(int idGame) {
  // Accepts 0 to 19 and ignores other values, whether they come from the button or from a call by
  // name.
  if (idGame < 0 || idGame > 19) return;
  if (Application* app = engine().system<Application>()) app->OpenStoreLink(idGame);
}

void PopupAds::Describe(TypeBuilder<PopupAds>& t) {
  t.Field("listCover", &PopupAds::listCover)
      .Field("listNameGame", &PopupAds::listNameGame)
      .Field("coverImage", &PopupAds::coverImage)
      .Field("nameGameText", &PopupAds::nameGameText)
      .Field("buttonLinkToStore", &PopupAds::buttonLinkToStore)
      .Call("LinkToStore", &PopupAds::LinkToStore);
}

}  // namespace flipstick
