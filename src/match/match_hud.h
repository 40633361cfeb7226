#pragma once
// The HUD and panels of a gameplay scene, beside its match manager: the live value and the
// level bar while playing, the pause panel, the end panels, the online search and countdown
// labels, and the fade-in as the scene opens. It shows what the match tells it and decides
// nothing. Every reference is optional: a scene shows only the labels it has.
#include <string>
#include <vector>

#include "core/match_mode.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class AudioSource;
class Image;
class NeedsVideoButton;
class ParticleEmitter;
class Text;

// What the end panel of an offline play shows.
struct EndOfPlay {
  bool levelMode = false;
  bool won = false;          // level mode: the target reached
  std::string value, best;   // endless mode: this play and the record, as labels
  int coins = 0;
};

class MatchHud : public Component {
 public:
  // While playing: the level or the endless row, and in it the live value or the level bar.
  Ref<Object> levelHud, endlessHud;
  Ref<Text> levelText, liveText, bestText;
  Ref<Image> progressBar;  // full size 770 x 40 interface units
  // Offline panels: pause, endless end (value, best, coins), level end (result, coins, buttons).
  Ref<Object> pausePanel, endlessEndPanel, levelEndPanel, nextButton, restartButton;
  Ref<Text> endValueText, endBestText, endCoinsText, levelResultText, levelEndCoinsText;
  // The level card's result in its own colour: "WIN!" and "LOSE!".
  Vec4 winColor{0.118f, 0.62f, 0.29f, 1.0f}, loseColor{0.878f, 0.192f, 0.192f, 1.0f};
  // The end panels' five-fold coins buttons: one reward per play, then they grey out.
  std::vector<Ref<NeedsVideoButton>> rewardButtons;
  // Online: the search panel and status, the spectating panel, the end panel.
  Ref<Object> searchingPanel, spectatingPanel, onlineEndPanel;
  Ref<Text> onlineStatusText, searchTimeText, onlineEndCoinsText, onlineEndRatingText, onlineEndPlaceText;
  Ref<Text> spectatingNameText;  // in the spectating panel: the name of the player watched
  Ref<Image> fadeOverlay;  // full-screen black that fades out as the scene opens
  Ref<Image> lifeLostFlash;  // survival: full-screen red that flashes when a life is lost
  // Feel: confetti over a won level's card; the sounds of a card popping in, a win and a loss.
  // Coin labels with a CountUpText count up to their value (and fly their coins in).
  Ref<ParticleEmitter> confetti;
  Ref<AudioSource> cardSound, winSound, loseSound;

  void ShowPlayRow(bool levelMode);
  void ShowLevel(int level);
  void ShowLive(const std::string& value);
  void ShowBest(const std::string& best);
  // Sets the bar to 770 x clamp(fraction, 0, 1) by 40.
  void SetBar(float fraction);
  Vec2 barSize() const { return barSize_; }
  void ShowPause(bool shown);
  bool pauseShown() const;
  // An end panel (offline or online) is on screen.
  bool endShown() const;
  void ShowEnd(const EndOfPlay& end);
  // The coins label of the end panel on screen (online or offline), after a reward multiplied them.
  void ShowEndCoins(bool online, int coins);
  void SpendRewardButtons();
  // Online search and countdown.
  void ShowSearch(float seconds, int players, int roomSize, const std::string& dots);
  void ShowStatus(const std::string& status);
  void ShowSearchPanel();
  void HideSearchPanel();
  // The search panel's whole group goes once the match starts.
  void RemoveSearchGroup();
  // Online, after the local play: the player the camera now follows.
  void ShowSpectating(const std::string& name);
  // The online end panel: the place ("1ST"), the match's coins and the new rating with its change.
  void ShowOnlineEnd(const std::string& place, int coins, const std::string& rating);

  // Fades the overlay from black over `seconds` of unscaled time.
  Routine FadeIn(float seconds);
  // Flashes `lifeLostFlash` from half opaque to clear over 0.5 s of unscaled time.
  Routine FlashLifeLost();

  static void Describe(TypeBuilder<MatchHud>& t);

 private:
  void ShowCoins(const Ref<Text>& label, int coins);
  void Play(const Ref<AudioSource>& sound);
  bool levelMode_ = false;
  Vec2 barSize_{0};
};

}  // namespace flipstick
