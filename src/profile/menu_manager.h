#pragma once
// The menu scene's controller: sets up the profile on the first run, shows name, coins and
// rating, cycles the mode, enters offline play (levels or endless) and online rooms with a
// one-second fade, opens the menu's panels (the RANK button opens the player's records), asks for
// a rating after enough matches, and runs the skin buttons (buy, try, start) of the previewed
// family every frame: a buy the player cannot afford looks disabled and says how many coins are
// missing, and pressing it shakes the coin counter.
#include <optional>
#include <string>

#include "core/instance.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Button;
class Image;
class Text;

class LevelGrid;
class WidgetTween;

class MenuManager : public Component, public SingleInstance<MenuManager> {
 public:
  // Matches finished since the last prompt before the rate prompt shows again.
  static constexpr int kRatePromptMatches = 6;

  Ref<LevelGrid> selectLevel;
  Ref<Object> panelSelectLevel, panelSetting, panelMoreGames, panelModeGame, panelEnterName, panelRateGame,
      panelExitGame, panelRanking;
  Ref<Text> nameTypeGame1, nameTypeGame2, nameTypeGame3;
  Ref<Text> numberTypeGame, numberTypeGame2, numberTypeGame3;
  Ref<Text> namePlayerText, eloText, coinText;
  // Each has a text label as its first child.
  Ref<Object> buttonTry, buttonStart, buttonBuy;
  // The small captions under the try and buy labels: what pressing would do, or why not.
  Ref<Text> tryCaption, buyCaption;
  // Shakes the coin counter when a buy is refused.
  Ref<WidgetTween> coinShake;
  // The settings panel's sound switch: the chosen side is drawn full, the other faded.
  Ref<Button> soundOnButton, soundOffButton;
  // The fade cover: always black, only its alpha changes.
  Ref<Image> fadeOverlay;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override { ReleaseInstance(); }
  // The popup drawn on top of the others, or null on the bare menu.
  Object* TopmostPopup() const;

  // Button operations.
  void PanelLevelMode();
  void PanelEndlessMode();
  void EnterGameplayOffline();
  void EnterGameplayOnline(int size);
  void PanelSetting();
  void PanelMoreGames();
  void PanelModeGames();
  void PanelEnterName();
  void ChangeTypeGame();
  void LinkToStore(int idGame);
  void ButtonTry();
  void ButtonBuy();
  void ExitGame();
  void NeverRateGame();
  void LaterRateGame();
  void RateGame();
  void Ranking();
  // The settings panel's sound switch. The run-wide SoundManager is reached through its
  // Instance: a binding to the menu scene's own copy would point at a copy that removed itself
  // on every menu visit after the first.
  void SoundOn();
  void SoundOff();

  Routine FadeIn(float time);
  Routine FadeOutTo(float time, std::string nameScene);

  static void Describe(TypeBuilder<MenuManager>& t);

 private:
  static void ClosePopup(Object& popup);
  void HandleSkinButtons();
  // The buy button's look and caption by whether the coins cover the shown price.
  void ShowAffordability();
  void ShowSoundSwitch();
  // Copies the mode button's name and number to the mode and level panels.
  void MirrorModeLabels();
  // The price the previewed family's SkinPrice wrote on the buy button, if it is one.
  std::optional<int> ShownPrice() const;
  void SetTryLabel(const std::string& text);
  void SetTryInteractable(bool interactable);
  // Starts the fade towards `nameScene`, or stays (with a log line) when this build lacks it.
  void FadeOutTo(std::string_view nameScene);
  void PlayClickRight();

  bool askForVideoNextFrame = true;
};

// "ELO: 1010[+10]", "ELO: 997[-3]": the rating and the change of the last online match.
std::string EloLabel(int elo, int resultElo);
// Minutes and two-digit seconds of a trial's remaining time: 525 -> "8:45".
std::string TrialCountdownLabel(int remainingSeconds);

}  // namespace flipstick
