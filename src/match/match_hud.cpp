/*
 * Puts a match's state on screen: the play row, pause panel, search and end panels, coin counts
 * and two overlay effects. It decides no results; callers pass in finished values, and the methods
 * write them to whichever widgets the scene provides. ShowPlayRow records the mode in levelMode_,
 * which ShowEndCoins later uses to pick a label, so it has to be called first. ShowEnd takes the
 * mode from its argument instead. The flash and the fade are routines that run on unscaled time.
 */
#include "match/match_hud.h"

#include <cmath>

#include "ads/needs_video_button.h"
#include "core/labels.h"
#include "platform/audio/audio.h"
#include "platform/content/component_types.h"
#include "platform/effects/count_up_text.h"
#include "platform/effects/particle_emitter.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"

namespace flipstick {

namespace {
constexpr float kBarWidth = 770.0f;
constexpr float kBarHeight = 40.0f;

// An empty reference is skipped, so callers need not know which panels a scene has.
void SetActive(const Ref<Object>& object, bool active) {
  if (Object* o = object.get()) o->SetActive(active);
}

// Leaves the label untouched when the text is the same, which keeps repeated calls cheap.
void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get(); t && t->text != text) t->text = text;
}
}  // namespace

void MatchHud::ShowPlayRow(bool levelMode) {
  levelMode_ = levelMode;
  SetActive(levelHud, levelMode);
  SetActive(endlessHud, !levelMode);
}

// The level counts from 0 and is widened before 1 is added, so even the largest int shows a
// correct number.
void MatchHud::ShowLevel(int level) { SetText(levelText, "LEVEL " + std::to_string(int64_t{level} + 1)); }
void MatchHud::ShowLive(const std::string& value) { SetText(liveText, value); }
void MatchHud::ShowBest(const std::string& best) { SetText(bestText, best); }

// Values outside 0 to 1 are clamped and NaN counts as empty, so a division by an unset target
// cannot distort the bar. A fraction of 0.5 gives 385 x 40.
void MatchHud::SetBar(float fraction) {
  const float t = std::isnan(fraction) ? 0.0f : (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
  barSize_ = Vec2(kBarWidth * t, kBarHeight);
  if (Image* bar = progressBar.get())
    if (WidgetRect* rect = bar->GetComponent<WidgetRect>()) rect->sizeDelta = barSize_;
}

void MatchHud::ShowPause(bool shown) {
  // The test must come before SetActive, which changes what pauseShown returns. Showing a panel
  // that is already open therefore makes no sound.
  if (shown && !pauseShown()) Play(cardSound);
  SetActive(pausePanel, shown);
}

void MatchHud::Play(const Ref<AudioSource>& sound) {
  if (SoundManager* manager = SoundManager::Instance()) manager->PlaySource(sound.get());
}

// Counts up to the amount if the label has a CountUpText, and otherwise writes the number at once.
// A missing label ends in the second case, where SetText ignores it.
void MatchHud::ShowCoins(const Ref<Text>& label, int coins) {
  Text* text = label.get();
  CountUpText* counter = text ? text->GetComponent<CountUpText>() : nullptr;
  if (!counter) {
    SetText(label, std::to_string(coins));
    return;
  }
  // The counter ticks through its own audio source, so the player's mute setting is copied to it
  // before the count starts. Without a sound manager the source keeps its present setting.
  if (AudioSource* tick = counter->tick.get())
    if (const SoundManager* manager = SoundManager::Instance()) tick->mute = manager->muted();
  counter->CountTo(coins);
}

bool MatchHud::pauseShown() const {
  const Object* pause = pausePanel.get();
  return pause && pause->activeSelf();
}

// True as soon as one of the three end panels is active; a panel the scene lacks counts as hidden.
bool MatchHud::endShown() const {
  for (const Ref<Object>* panel : {&endlessEndPanel, &levelEndPanel, &onlineEndPanel})
    if (const Object* o = panel->get(); o && o->activeSelf()) return true;
  return false;
}

// Fills the record labels first, then opens one end panel. Endless play returns early, so the
// result text, buttons and confetti below belong to levels.
void MatchHud::ShowEnd(const EndOfPlay& end) {
  // The record labels are kept up to date in level mode too, behind the level panel, and the
  // HUD's best shows the same record as the card.
  SetText(endValueText, end.value);
  SetText(endBestText, end.best);
  SetText(bestText, end.best);
  if (!end.levelMode) {
    SetActive(endlessEndPanel, true);
    Play(cardSound);
    ShowCoins(endCoinsText, end.coins);
    return;
  }
  SetActive(levelEndPanel, true);
  SetText(levelResultText, end.won ? "WIN!" : "LOSE!");
  if (Text* result = levelResultText.get()) result->color = end.won ? winColor : loseColor;
  // The two buttons are opposites: a win offers the next level, a loss offers a restart.
  SetActive(nextButton, end.won);
  SetActive(restartButton, !end.won);
  Play(end.won ? winSound : loseSound);
  if (ParticleEmitter* burst = confetti.get(); burst && end.won) burst->Play();
  ShowCoins(levelEndCoinsText, end.coins);
}

void MatchHud::ShowEndCoins(bool online, int coins) {
  // Online takes precedence over the stored mode. These must be the labels the end panels filled,
  // so that a later amount replaces the one already on show.
  ShowCoins(online ? onlineEndCoinsText : (levelMode_ ? levelEndCoinsText : endCoinsText), coins);
}

void MatchHud::SpendRewardButtons() {
  for (const Ref<NeedsVideoButton>& button : rewardButtons)
    if (NeedsVideoButton* b = button.get()) b->Spend();
}

void MatchHud::ShowSearch(float seconds, int players, int roomSize, const std::string& dots) {
  SetText(searchTimeText, ClockLabel(seconds));
  SetText(onlineStatusText,
          "SEARCHING FOR PLAYER [" + std::to_string(players) + "/" + std::to_string(roomSize) + "]" + dots);
}

void MatchHud::ShowStatus(const std::string& status) { SetText(onlineStatusText, status); }
void MatchHud::ShowSearchPanel() { SetActive(searchingPanel, true); }
void MatchHud::HideSearchPanel() { SetActive(searchingPanel, false); }

// Destroys the panel's parent so that the whole group goes, or just the panel if it has no parent.
// Unlike HideSearchPanel this cannot be undone by ShowSearchPanel.
void MatchHud::RemoveSearchGroup() {
  if (Object* searching = searchingPanel.get()) {
    Transform* parent = searching->transform().parent();
    engine().Destroy(parent ? &parent->object() : searching);
  }
}

void MatchHud::ShowSpectating(const std::string& name) {
  SetActive(spectatingPanel, true);
  SetText(spectatingNameText, name);
}

void MatchHud::ShowOnlineEnd(const std::string& place, int coins, const std::string& rating) {
  SetActive(spectatingPanel, false);  // the match is over: nobody is watched any more
  SetActive(onlineEndPanel, true);
  Play(cardSound);
  SetText(onlineEndPlaceText, place);
  ShowCoins(onlineEndCoinsText, coins);
  SetText(onlineEndRatingText, rating);
}

// Shows the image at half opacity and fades it out over half a second. Just the alpha is changed,
// so the tint set in the scene is kept. At 0.25 s, t is 0.5 and the alpha 0.25.
Routine MatchHud::FlashLifeLost() {
  constexpr float kSeconds = 0.5f, kPeak = 0.5f;
  const double start = engine().clock().unscaledTime();
  for (;;) {
    // Looked up anew each frame, because the image may be destroyed while the routine waits.
    Image* flash = lifeLostFlash.get();
    if (!flash) co_return;
    const float t = static_cast<float>((engine().clock().unscaledTime() - start) / kSeconds);
    // Checked before drawing, so the image is switched off at the end and never gets a negative
    // alpha.
    if (t >= 1.0f) {
      flash->set_enabled(false);
      co_return;
    }
    flash->set_enabled(true);
    flash->color.a = kPeak * (1.0f - (t < 0.0f ? 0.0f : t));
    co_await NextFrame{};
  }
}

Routine MatchHud::FadeIn(float seconds) {
  // Unscaled time, so the scene opens the same way whatever the time scale.
  const double start = engine().clock().unscaledTime();
  // Starting at an alpha of 1 is what lets the loop run, since it stops on 0.
  if (Image* overlay = fadeOverlay.get()) {
    overlay->set_enabled(true);
    overlay->color = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  }
  co_await NextFrame{};
  for (;;) {
    Image* overlay = fadeOverlay.get();
    if (!overlay) co_return;
    if (overlay->color.a > 0.0f) {
      const double elapsed = engine().clock().unscaledTime() - start;
      // A length of 0 or less jumps straight to the end and avoids the division. With 2 s, 0.5 s
      // elapsed gives t = 0.25 and an alpha of 0.75.
      const float t = seconds > 0.0f ? static_cast<float>(elapsed / seconds) : 1.0f;
      overlay->color = Vec4(0.0f, 0.0f, 0.0f, 1.0f - (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)));
      co_await NextFrame{};
    } else {
      // Reached on the pass after the alpha became 0, so the clear overlay does not stay enabled
      // over the scene.
      overlay->set_enabled(false);
      co_return;
    }
  }
}

void MatchHud::Describe(TypeBuilder<MatchHud>& t) {
  using H = MatchHud;
  // Binds names to members for access from outside the class. The bar's computed size is exposed
  // as "barSize", without the member's underscore, while levelMode_ is not exposed.
  t.Field("levelHud", &H::levelHud)
      .Field("endlessHud", &H::endlessHud)
      .Field("levelText", &H::levelText)
      .Field("liveText", &H::liveText)
      .Field("bestText", &H::bestText)
      .Field("progressBar", &H::progressBar)
      .Field("pausePanel", &H::pausePanel)
      .Field("endlessEndPanel", &H::endlessEndPanel)
      .Field("levelEndPanel", &H::levelEndPanel)
      .Field("nextButton", &H::nextButton)
      .Field("restartButton", &H::restartButton)
      .Field("endValueText", &H::endValueText)
      .Field("endBestText", &H::endBestText)
      .Field("endCoinsText", &H::endCoinsText)
      .Field("levelResultText", &H::levelResultText)
      .Field("levelEndCoinsText", &H::levelEndCoinsText)
      .Field("winColor", &H::winColor)
      .Field("loseColor", &H::loseColor)
      .Field("rewardButtons", &H::rewardButtons)
      .Field("searchingPanel", &H::searchingPanel)
      .Field("spectatingPanel", &H::spectatingPanel)
      .Field("onlineEndPanel", &H::onlineEndPanel)
      .Field("onlineStatusText", &H::onlineStatusText)
      .Field("searchTimeText", &H::searchTimeText)
      .Field("onlineEndCoinsText", &H::onlineEndCoinsText)
      .Field("onlineEndRatingText", &H::onlineEndRatingText)
      .Field("onlineEndPlaceText", &H::onlineEndPlaceText)
      .Field("spectatingNameText", &H::spectatingNameText)
      .Field("fadeOverlay", &H::fadeOverlay)
      .Field("lifeLostFlash", &H::lifeLostFlash)
      .Field("confetti", &H::confetti)
      .Field("cardSound", &H::cardSound)
      .Field("winSound", &H::winSound)
      .Field("loseSound", &H::loseSound)
      .Field("barSize", &H::barSize_);
}

}  // namespace flipstick
