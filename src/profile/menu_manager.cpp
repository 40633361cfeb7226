/*
 * Runs the menu from the preferences, which hold the mode, coins, skins and first-run marks that
 * its methods share. OnStart fills in first-run values, writes the labels and starts the fade in.
 * OnFrame then derives the skin buttons and the sound switch afresh, so button operations mostly
 * just store a value and let the next frame show it. Play is entered by looking up a scene name
 * for the stored mode, checking that the build has it, and running a fade that loads it at full
 * black.
 */
#include "profile/game_speed.h"
#include "profile/menu_manager.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "ads/ad_manager.h"
#include "core/math.h"
#include "core/names.h"
#include "core/saturating.h"
#include "platform/app/application.h"
#include "platform/content/content_library.h"
#include "platform/effects/widget_tween.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "core/preference_keys.h"
#include "profile/level_grid.h"
#include "profile/name_entry.h"
#include "profile/ui_helpers.h"
#include "profile/records_panel.h"
#include "profile/sound_manager.h"

namespace flipstick {

namespace {

constexpr int kModeCount = 3;
// Also the amount from which the countdown is worked out, so a fresh trial shows "10:00".
constexpr int kTrialSeconds = 600;

// A mode that matches no case ends in an empty view, which FadeOutTo takes as nothing to enter.
std::string_view OfflineScene(int typeGame) {
  switch (static_cast<TypeGame>(typeGame)) {
    case TypeGame::Racing: return scenes::kRacing;
    case TypeGame::Flipping: return scenes::kFlipping;
    case TypeGame::Destroy: return scenes::kDestroy;
  }
  return {};
}

// Keeps the same rule as OfflineScene: an unknown mode gives an empty view.
std::string_view OnlineScene(int typeGame) {
  switch (static_cast<TypeGame>(typeGame)) {
    case TypeGame::Racing: return scenes::kRacingOnline;
    case TypeGame::Flipping: return scenes::kFlippingOnline;
    case TypeGame::Destroy: return scenes::kDestroyOnline;
  }
  return {};
}

// Skips a missing label and writes only on a change, since the frame update calls this with mostly
// unchanged text.
void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get(); t && t->text != text) t->text = text;
}

// Compares the object's own flag, not its visibility, so an object under a hidden parent can still
// be prepared.
void Show(const Ref<Object>& object, bool shown) {
  if (Object* o = object.get(); o && o->activeSelf() != shown) o->SetActive(shown);
}

// The text label on the first child of a skin button.
Text* FirstChildLabel(const Ref<Object>& button) {
  Object* o = button.get();
  if (!o) return nullptr;
  Transform* child = o->transform().GetChild(0);
  return child ? child->object().GetComponent<Text>() : nullptr;
}

}  // namespace

// A negative change brings its own minus sign from to_string, so a plus is added just for zero and
// above: 0 reads "[+0]".
std::string EloLabel(int elo, int resultElo) {
  return "ELO: " + std::to_string(elo) + (resultElo < 0 ? "[" : "[+") + std::to_string(resultElo) + "]";
}

// Expects a non-negative time. 65 splits into 1 and 5, and the padding makes it "1:05"; minutes
// are neither padded nor folded into hours.
std::string TrialCountdownLabel(int remainingSeconds) {
  const int seconds = remainingSeconds % 60;
  return std::to_string(remainingSeconds / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

// Taken at creation and released in OnDestroy; in between, LevelGrid and CreatorPlayername reach
// the menu through Instance().
void MenuManager::OnCreate() { TakeInstance(); }

void MenuManager::OnStart() {
  Preferences& prefs = engine().prefs();
  // The menu always runs at normal speed, whatever the scene before it left.
  game_speed::Normal(engine());

  // CreatorPlayername writes this mark on a submit or a first cancel; until it is set, the panel
  // comes up on each menu start.
  if (prefs.GetString(keys::kFirstPlayername).empty()) Show(panelEnterName, true);

  // The first level of every mode is always open.
  for (int mode = 0; mode < kModeCount; ++mode) prefs.SetString(keys::LevelMode(mode, 0), keys::kOK);

  // Entering the menu spells mode 1 "FLIPING"; only the mode button spells it in full.
  switch (prefs.GetInt(keys::kTypeGame)) {
    case 2: SetText(nameTypeGame1, "DESTROY"), SetText(numberTypeGame, "3"); break;
    case 1: SetText(nameTypeGame1, "FLIPING"), SetText(numberTypeGame, "2"); break;
    case 0: SetText(nameTypeGame1, "RACING"), SetText(numberTypeGame, "1"); break;
    default: break;
  }
  // The level panel's pair too, so level selection always names its mode.
  MirrorModeLabels();

  // A separate mark records that the rating was seeded, so a rating that later falls to 0 is not
  // put back to 1000.
  if (prefs.GetString(keys::kFirstElo).empty()) {
    prefs.SetInt(keys::kElo, 1000);
    prefs.SetString(keys::kFirstElo, keys::kOK);
  }
  // The first family is owned from the start, so HandleSkinButtons offers start for it without a
  // purchase.
  if (prefs.GetString(keys::kFirstSkin).empty()) {
    prefs.SetString(keys::Skin(0), keys::kOK);
    prefs.SetString(keys::kFirstSkin, keys::kOK);
  }

  SetText(eloText, EloLabel(prefs.GetInt(keys::kElo), prefs.GetInt(keys::kResultElo)));
  SetText(namePlayerText, prefs.GetString(keys::kNamePlayer));
  SetText(coinText, std::to_string(prefs.GetInt(keys::kCoin)));

  // Resetting the counter as the prompt appears means that closing it asks for six more matches
  // before the next one. Once kRateGame is set by a rating or a refusal, the prompt stays away.
  if (prefs.GetInt(keys::kCountRateGame) >= kRatePromptMatches && prefs.GetString(keys::kRateGame).empty()) {
    Show(panelRateGame, true);
    prefs.SetInt(keys::kCountRateGame, 0);
  }

  StartRoutine(FadeIn(1.0f));
  if (AdManager* ads = AdManager::Instance()) ads->RequestRewardAdNormal();
}

void MenuManager::OnFrame() {
  if (askForVideoNextFrame) {
    // Asked again on the first frame: the manager of a first launch subscribes to its provider
    // only before its own first frame, which may come after this menu's start.
    if (AdManager* ads = AdManager::Instance()) ads->RequestRewardAdNormal();
    askForVideoNextFrame = false;
  }
  // This order matters: HandleSkinButtons decides whether the buy button is visible, and
  // ShowAffordability skips a hidden one.
  HandleSkinButtons();
  ShowAffordability();
  ShowSoundSwitch();
  if (engine().input().BackPressed()) {
    // Back closes the popup on top, as its own close button would; only the bare menu asks
    // whether to quit.
    if (Object* top = TopmostPopup()) {
      ClosePopup(*top);
    } else {
      Show(panelExitGame, true);
      PlayClickRight();
    }
  }
}

// Compares sibling indices, which give the drawing order only among children of one parent, so the
// popups need to share one.
Object* MenuManager::TopmostPopup() const {
  Object* top = nullptr;
  for (const Ref<Object>* popup : {&panelModeGame, &panelSelectLevel, &panelSetting, &panelMoreGames,
                                   &panelRateGame, &panelExitGame, &panelEnterName, &panelRanking}) {
    Object* o = popup->get();
    // A popup whose parent is hidden is not on screen, so it must not swallow the back button.
    if (!o || !o->activeInHierarchy()) continue;
    // Later siblings draw over earlier ones.
    if (!top || o->transform().GetSiblingIndex() > top->transform().GetSiblingIndex()) top = o;
  }
  return top;
}

// The most specific closer wins: a name entry has to go through OnCancel so that its own cancel
// steps run, and a plain object is simply hidden.
void MenuManager::ClosePopup(Object& popup) {
  if (NameEntry* name = popup.GetComponent<NameEntry>()) name->OnCancel();
  else if (ClosablePanel* panel = popup.GetComponent<ClosablePanel>()) panel->ClosePanel();
  else popup.SetActive(false);
}

// The skin buttons follow the previewed family: owned -> start; on trial -> start with the
// countdown on the try button; locked -> buy, and try while a rewarded video is ready.
void MenuManager::HandleSkinButtons() {
  Preferences& prefs = engine().prefs();
  // Set in the countdown branch alone; it picks the try button's look and caption at the end.
  bool trialRunning = false;
  auto family = [&] { return prefs.GetInt(keys::kMainIDSkin); };
  const AdManager* ads = AdManager::Instance();
  const bool videoReady = ads && ads->videoReady();

  // An empty value means not owned. This branch first assumes a locked skin, with buy shown and
  // start hidden, and a running trial below turns both round.
  if (prefs.GetString(keys::Skin(family())).empty()) {
    Show(buttonBuy, true);
    Show(buttonStart, false);
    // -1 means no trial; another value is the second of the day at which the trial started.
    const int tryStart = prefs.GetInt(keys::TimeIDTry(family()));
    if (videoReady && tryStart == -1) {
      SetTryInteractable(true);
      SetTryLabel("TRY");
    }
    if (!videoReady && tryStart == -1) {
      SetTryInteractable(false);
      SetTryLabel("TRY");
    }
    if (!videoReady) SetTryInteractable(false);
    if (prefs.GetInt(keys::TimeIDTry(family())) != -1) {
      // In 64 bits: a start outside the day (a damaged value) is simply a trial long over.
      const int64_t now = engine().clock().localTime().SecondsOfDay();
      const int64_t started = prefs.GetInt(keys::TimeIDTry(family()));
      if (std::abs(now - started) >= kTrialSeconds) {
        // Buy stays shown and start hidden from above. The try button is judged by the tryStart
        // read earlier, so it can become pressable again on the next frame.
        prefs.SetInt(keys::TimeIDTry(family()), -1);
        SetTryLabel("TRY");
      } else {
        // Started at 36000 and now at 36075, this gives 36000 - 36075 + 600 = 525 seconds, shown
        // as "8:45".
        SetTryLabel(TrialCountdownLabel(static_cast<int>(started - now + kTrialSeconds)));
        Show(buttonBuy, false);
        SetTryInteractable(false);
        Show(buttonStart, true);
        trialRunning = true;
      }
    }
  }
  // Tested apart from the empty case, so a stored value that is neither empty nor OK leaves the
  // buttons as they were.
  if (prefs.GetString(keys::Skin(family())) == keys::kOK) {
    Show(buttonBuy, false);
    SetTryInteractable(false);
    Show(buttonStart, true);
    SetTryLabel("TRY");
  }
  // A running trial cannot be pressed again but reads as active: its countdown is running.
  Object* tryObject = buttonTry.get();
  if (Button* b = tryObject ? tryObject->GetComponent<Button>() : nullptr)
    b->look = trialRunning ? ButtonLook::Active : ButtonLook::ByState;
  SetText(tryCaption, trialRunning ? "TRIAL LEFT" : "WATCH A VIDEO");
}

// Reads the leading digits of the label, so "250" and "250 C" both give 250. An empty label, one
// that starts with a space or a letter, or a number too large for an int gives no price, and
// ButtonBuy then refuses.
std::optional<int> MenuManager::ShownPrice() const {
  const Text* label = FirstChildLabel(buttonBuy);
  int price = 0;
  if (!label || label->text.empty() ||
      std::from_chars(label->text.data(), label->text.data() + label->text.size(), price).ec != std::errc{})
    return std::nullopt;
  return price;
}

void MenuManager::ShowAffordability() {
  Object* buy = buttonBuy.get();
  // The buy button is hidden for an owned skin or a running trial, and its caption does not matter
  // then.
  if (!buy || !buy->activeInHierarchy()) return;
  const std::optional<int> price = ShownPrice();
  // Worked out in 64 bits so that no stored coin value can overflow it. A price of 500 with 320
  // coins leaves 180, shown as "NEED 180 MORE"; zero or less means the coins suffice.
  const int64_t missing = price ? int64_t{*price} - engine().prefs().GetInt(keys::kCoin) : 0;
  // Still pressable: pressing explains itself with the refusing click and the shaking counter.
  if (Button* b = buy->GetComponent<Button>()) b->look = missing > 0 ? ButtonLook::Disabled : ButtonLook::ByState;
  SetText(buyCaption, missing > 0 ? "NEED " + std::to_string(missing) + " MORE" : "BUY");
}

// Runs each frame from the muted state itself, which is why SoundOn and SoundOff do not touch the
// buttons.
void MenuManager::ShowSoundSwitch() {
  const SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  if (Button* on = soundOnButton.get()) on->look = sound->muted() ? ButtonLook::Disabled : ButtonLook::Active;
  if (Button* off = soundOffButton.get()) off->look = sound->muted() ? ButtonLook::Active : ButtonLook::Disabled;
}

// The label is found through the button's first child rather than a Ref<Text>, so SetText cannot
// be used and its write-on-change check is repeated here.
void MenuManager::SetTryLabel(const std::string& text) {
  if (Text* label = FirstChildLabel(buttonTry); label && label->text != text) label->text = text;
}

void MenuManager::SetTryInteractable(bool interactable) {
  Object* o = buttonTry.get();
  if (Button* b = o ? o->GetComponent<Button>() : nullptr; b && b->interactable != interactable)
    b->interactable = interactable;
}

// Copies from the first name and number labels, so those must be written before this call. If one
// of them is missing, its copies keep their old text.
void MenuManager::MirrorModeLabels() {
  if (Text* name = nameTypeGame1.get()) {
    SetText(nameTypeGame2, name->text);
    SetText(nameTypeGame3, name->text);
  }
  if (Text* number = numberTypeGame.get()) {
    SetText(numberTypeGame2, number->text);
    SetText(numberTypeGame3, number->text);
  }
}

void MenuManager::PlayClickRight() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

// Stores the kind of offline play and stops at the level panel; the scene is entered later, when a
// level is pressed in LevelGrid.
void MenuManager::PanelLevelMode() {
  engine().prefs().SetString(keys::kOfflineMode, keys::kLevelMode);
  Show(panelSelectLevel, true);
  PlayClickRight();
}

// Needs no level choice, so it goes straight on, with the kind of play stored before the fade
// begins.
void MenuManager::PanelEndlessMode() {
  engine().prefs().SetString(keys::kOfflineMode, keys::kEndlessMode);
  EnterGameplayOffline();
}

// Also called by LevelGrid once it has stored the level. The click plays even when FadeOutTo
// decides to stay in the menu.
void MenuManager::EnterGameplayOffline() {
  FadeOutTo(OfflineScene(engine().prefs().GetInt(keys::kTypeGame)));
  PlayClickRight();
}

// The room size is handed over through the preferences, so it is stored before the scene change
// starts.
void MenuManager::EnterGameplayOnline(int size) {
  engine().prefs().SetInt(keys::kSizeRoom, size);
  FadeOutTo(OnlineScene(engine().prefs().GetInt(keys::kTypeGame)));
  PlayClickRight();
}

// Does the checks for both kinds of play; the overload that takes a time is the routine that does
// the fading.
void MenuManager::FadeOutTo(std::string_view nameScene) {
  if (nameScene.empty()) return;  // a stored mode outside 0..2 enters nothing
  const auto& build = engine().content().buildScenes();
  if (std::find(build.begin(), build.end(), nameScene) == build.end()) {
    // Fading out to a scene that cannot load would leave the player on a black screen.
    log::Warning("menu: scene \"", nameScene, "\" is not in this build yet; staying in the menu");
    return;
  }
  // The routine lives on over later frames, so it gets its own string instead of a view that
  // depends on the caller.
  StartRoutine(FadeOutTo(1.0f, std::string(nameScene)));
}

void MenuManager::PanelSetting() {
  Show(panelSetting, true);
  PlayClickRight();
}

void MenuManager::PanelMoreGames() {
  Show(panelMoreGames, true);
  PlayClickRight();
}

void MenuManager::PanelModeGames() {
  Show(panelModeGame, true);
  PlayClickRight();
}

// Unlike the first-run prompt in OnStart, this also calls Open on the name entry after showing the
// panel.
void MenuManager::PanelEnterName() {
  Show(panelEnterName, true);
  if (Object* panel = panelEnterName.get())
    if (NameEntry* entry = panel->GetComponent<NameEntry>()) entry->Open();
  PlayClickRight();
}

void MenuManager::ChangeTypeGame() {
  Preferences& prefs = engine().prefs();
  // The saturating add keeps a damaged value at the top of the int range from overflowing. The
  // next line then wraps it: 2 becomes 3 and then 0.
  prefs.SetInt(keys::kTypeGame, SaturatingAdd(prefs.GetInt(keys::kTypeGame), 1));
  if (prefs.GetInt(keys::kTypeGame) > 2) prefs.SetInt(keys::kTypeGame, 0);
  switch (prefs.GetInt(keys::kTypeGame)) {
    case 2: SetText(nameTypeGame1, "DESTROY"), SetText(numberTypeGame, "3"); break;
    case 1: SetText(nameTypeGame1, "FLIPPING"), SetText(numberTypeGame, "2"); break;
    case 0: SetText(nameTypeGame1, "RACING"), SetText(numberTypeGame, "1"); break;
    default: break;
  }
  MirrorModeLabels();
  // The grid reads the mode from the preferences, so it can be rebuilt only after the new mode is
  // stored.
  if (LevelGrid* grid = selectLevel.get()) grid->ShowCurrentLevelPage();
  PlayClickRight();
}

// An index outside 0 to 19 opens nothing but still clicks.
void MenuManager::LinkToStore(int idGame) {
  if (idGame >= 0 && idGame <= 19)
    if (Application* app = engine().system<Application>()) app->OpenStoreLink(idGame);
  PlayClickRight();
}

// Only asks for the video. HandleSkinButtons shows the trial once a start time is stored for the
// family.
void MenuManager::ButtonTry() {
  if (AdManager* ads = AdManager::Instance()) ads->ShowSkinTrialVideo();
  PlayClickRight();
}

// Checks and pays in one go: the price is read from the label, the coins are reduced, and then the
// previewed family is marked as owned.
void MenuManager::ButtonBuy() {
  Preferences& prefs = engine().prefs();
  // The price is what the previewed family's SkinPrice wrote on the buy button.
  const std::optional<int> price = ShownPrice();
  SoundManager* sound = SoundManager::Instance();
  // Coins equal to the price are enough. A refusal returns before anything is stored.
  if (!price || prefs.GetInt(keys::kCoin) < *price) {
    // A label that is not a price never sells the skin for nothing.
    if (sound) sound->PlayClickWrong();
    if (WidgetTween* shake = coinShake.get()) shake->Play();
    return;
  }
  // The price is widened before it is negated, so the negation cannot overflow. With 320 coins and
  // a price of 250, 70 remain.
  prefs.SetInt(keys::kCoin, SaturatingAdd(prefs.GetInt(keys::kCoin), -int64_t{*price}));
  SetText(coinText, std::to_string(prefs.GetInt(keys::kCoin)));
  // The next frame's HandleSkinButtons finds this mark and swaps buy for start.
  prefs.SetString(keys::Skin(prefs.GetInt(keys::kMainIDSkin)), keys::kOK);
  PlayClickRight();
}

void MenuManager::ExitGame() { engine().RequestQuit(); }

// Sets the same mark as RateGame, which ends the prompts for good without opening the store.
void MenuManager::NeverRateGame() {
  engine().prefs().SetString(keys::kRateGame, keys::kOK);
  Show(panelRateGame, false);
  PlayClickRight();
}

// Leaves the mark unset, so the prompt can return after enough further matches.
void MenuManager::LaterRateGame() {
  Show(panelRateGame, false);
  PlayClickRight();
}

void MenuManager::RateGame() {
  engine().prefs().SetString(keys::kRateGame, keys::kOK);
  Show(panelRateGame, false);
  if (Application* app = engine().system<Application>()) app->OpenStorePage();
  PlayClickRight();
}

// Refreshes on each opening, so matches played since the last look are taken into account.
void MenuManager::Ranking() {
  Show(panelRanking, true);
  if (Object* panel = panelRanking.get())
    if (RecordsPanel* records = panel->GetComponent<RecordsPanel>()) records->Refresh();
  PlayClickRight();
}

void MenuManager::SoundOn() {
  if (SoundManager* sound = SoundManager::Instance()) sound->Normal();
}

void MenuManager::SoundOff() {
  if (SoundManager* sound = SoundManager::Instance()) sound->Mute();
}

// Fades on the unscaled clock, so they run whatever the time scale.
Routine MenuManager::FadeIn(float time) {
  // Progress is measured from this moment, so a slow frame makes the fade jump ahead instead of
  // lasting longer.
  const double start = engine().clock().unscaledTime();
  Image* cover = fadeOverlay.get();
  if (!cover) co_return;
  cover->set_enabled(true);
  // Set to full black before the first wait, so the fade starts from a covered menu.
  cover->color = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  co_await NextFrame{};
  // Fetched again after each wait because the overlay may be gone by the time the routine resumes;
  // the fade then simply ends.
  while ((cover = fadeOverlay.get())) {
    if (cover->color.a > 0.0f) {
      // With a time of 1, a quarter of a second in gives an alpha of 0.75. The frame after it
      // reaches 0 switches the cover off.
      cover->color.a = Lerp(1.0f, 0.0f, static_cast<float>(engine().clock().unscaledTime() - start) / time);
      co_await NextFrame{};
    } else {
      cover->set_enabled(false);
      co_return;
    }
  }
}

Routine MenuManager::FadeOutTo(float time, std::string nameScene) {
  const double start = engine().clock().unscaledTime();
  Image* cover = fadeOverlay.get();
  // Without a cover there is nothing to fade, but the scene change must still happen.
  if (!cover) {
    engine().LoadScene(nameScene);
    co_return;
  }
  cover->set_enabled(true);
  cover->color = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
  co_await NextFrame{};
  while ((cover = fadeOverlay.get())) {
    // The clamped interpolation reaches exactly 1 once `time` has passed.
    if (cover->color.a == 1.0f) {
      // Reached one frame after the alpha was set to 1, so the load starts behind a fully black
      // cover.
      engine().LoadScene(nameScene);
      co_return;
    }
    cover->color.a = Lerp(0.0f, 1.0f, static_cast<float>(engine().clock().unscaledTime() - start) / time);
    co_await NextFrame{};
  }
}

// Registers references and button operations under string names. The compiler does not tie a
// string to its member, so renaming one leaves the other unchanged.
void MenuManager::Describe(TypeBuilder<MenuManager>& t) {
  t.Field("selectLevel", &MenuManager::selectLevel)
      .Field("panelSelectLevel", &MenuManager::panelSelectLevel)
      .Field("panelSetting", &MenuManager::panelSetting)
      .Field("panelMoreGames", &MenuManager::panelMoreGames)
      .Field("panelModeGame", &MenuManager::panelModeGame)
      .Field("panelEnterName", &MenuManager::panelEnterName)
      .Field("panelRateGame", &MenuManager::panelRateGame)
      .Field("panelExitGame", &MenuManager::panelExitGame)
      .Field("panelRanking", &MenuManager::panelRanking)
      .Field("nameTypeGame1", &MenuManager::nameTypeGame1)
      .Field("nameTypeGame2", &MenuManager::nameTypeGame2)
      .Field("nameTypeGame3", &MenuManager::nameTypeGame3)
      .Field("numberTypeGame", &MenuManager::numberTypeGame)
      .Field("numberTypeGame2", &MenuManager::numberTypeGame2)
      .Field("numberTypeGame3", &MenuManager::numberTypeGame3)
      .Field("namePlayerText", &MenuManager::namePlayerText)
      .Field("eloText", &MenuManager::eloText)
      .Field("coinText", &MenuManager::coinText)
      .Field("buttonTry", &MenuManager::buttonTry)
      .Field("buttonStart", &MenuManager::buttonStart)
      .Field("buttonBuy", &MenuManager::buttonBuy)
      .Field("tryCaption", &MenuManager::tryCaption)
      .Field("buyCaption", &MenuManager::buyCaption)
      .Field("coinShake", &MenuManager::coinShake)
      .Field("soundOnButton", &MenuManager::soundOnButton)
      .Field("soundOffButton", &MenuManager::soundOffButton)
      .Field("fadeOverlay", &MenuManager::fadeOverlay)
      .Call("PanelLevelMode", &MenuManager::PanelLevelMode)
      .Call("PanelEndlessMode", &MenuManager::PanelEndlessMode)
      .Call("EnterGameplayOffline", &MenuManager::EnterGameplayOffline)
      .Call("EnterGameplayOnline", &MenuManager::EnterGameplayOnline)
      .Call("PanelSetting", &MenuManager::PanelSetting)
      .Call("PanelMoreGames", &MenuManager::PanelMoreGames)
      .Call("PanelModeGames", &MenuManager::PanelModeGames)
      .Call("PanelEnterName", &MenuManager::PanelEnterName)
      .Call("ChangeTypeGame", &MenuManager::ChangeTypeGame)
      .Call("LinkToStore", &MenuManager::LinkToStore)
      .Call("ButtonTry", &MenuManager::ButtonTry)
      .Call("ButtonBuy", &MenuManager::ButtonBuy)
      .Call("ExitGame", &MenuManager::ExitGame)
      .Call("NeverRateGame", &MenuManager::NeverRateGame)
      .Call("LaterRateGame", &MenuManager::LaterRateGame)
      .Call("RateGame", &MenuManager::RateGame)
      .Call("Ranking", &MenuManager::Ranking)
      .Call("SoundOn", &MenuManager::SoundOn)
      .Call("SoundOff", &MenuManager::SoundOff);
}

}  // namespace flipstick
