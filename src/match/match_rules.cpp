/*
 * Turns a play's result into level progress, coins and stored records, with one switch per
 * question on the game mode. A level number gives a target, which the running result is measured
 * against. The finished result gives coins, and a single float that is labelled and compared with
 * the record. Nothing is held here between calls: records and levels live in the preferences
 * passed in, so a caller that needs the old record reads it before KeepBest overwrites it.
 */
#include "match/match_rules.h"

#include <cmath>

#include "core/labels.h"
#include "core/preference_keys.h"
#include "core/saturating.h"
#include "platform/preferences/preferences.h"

namespace flipstick {

namespace {
// Truncation toward zero that stays defined for values outside the int range.
int TruncateToInt(float value) {
  // Casting NaN or an out-of-range float to int is undefined in C++, so these cases return first.
  // 2147483520 is the largest float below 2^31.
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483520.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}
}  // namespace

// Targets grow linearly from level 0: level 3 asks for a road of 35, 5 flips or 8 hits.
float LevelTarget(GameMode mode, int level) {
  const float n = static_cast<float>(level);
  switch (mode) {
    case GameMode::Racing: return 5.0f * n + 20.0f;
    case GameMode::Flipping: return n + 2.0f;
    case GameMode::Destroy: return n + 5.0f;
    case GameMode::Survival: return 0.0f;
  }
  return 0.0f;
}

float LevelProgress(GameMode mode, const PlayResult& sofar, float target) {
  float fraction = 0.0f;
  switch (mode) {
    // The bar fills 2 units before the road length, as the online track markers do; the
    // offline goal stands 2 beyond it (4 past a full bar), the online goal 2 before it.
    case GameMode::Racing: fraction = sofar.distance / (target - 2.0f); break;
    case GameMode::Flipping: fraction = static_cast<float>(sofar.flips) / target; break;
    case GameMode::Destroy: fraction = static_cast<float>(sofar.score) / target; break;
    case GameMode::Survival: break;
  }
  // NaN (an unset target) reads as empty rather than poisoning the widget's layout.
  if (std::isnan(fraction)) return 0.0f;
  // Both comparisons are false for NaN, so the clamp alone would let it through. With a racing
  // target of 20, distance 9 gives 9 / 18 = 0.5, and 24 gives 1.33, cut to 1.
  return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

// An object knocked back behind its start has a negative distance; a match never costs coins.
int RacingCoins(float distance) { return distance > 0.0f ? TruncateToInt(distance / 20.0f) : 0; }
// Integer division drops the remainder: 5 flips pay 2 coins.
int FlippingCoins(int flips) { return flips / 2; }
// One coin per full 6 seconds: 59.9 s pays 9.
int SurvivalCoins(float seconds) { return TruncateToInt(seconds / 6.0f); }
int DestroyCoins(int score) { return score / 3; }

int PlayCoins(GameMode mode, const PlayResult& r) {
  switch (mode) {
    case GameMode::Racing: return RacingCoins(r.distance);
    case GameMode::Flipping: return FlippingCoins(r.flips);
    case GameMode::Survival: return SurvivalCoins(r.seconds);
    case GameMode::Destroy: return DestroyCoins(r.score);
  }
  return 0;
}

float PlayValue(GameMode mode, const PlayResult& r) {
  switch (mode) {
    case GameMode::Racing: return r.distance;
    case GameMode::Flipping: return static_cast<float>(r.flips);
    case GameMode::Survival: return r.seconds;
    case GameMode::Destroy: return static_cast<float>(r.score);
  }
  return 0.0f;
}

std::string ValueLabel(GameMode mode, float value) {
  switch (mode) {
    case GameMode::Racing: return DistanceLabel(value);
    case GameMode::Survival: return ClockLabel(value);
    case GameMode::Flipping:
    // The cast drops the decimals that to_string would print for a float, as in "12.000000".
    case GameMode::Destroy: return std::to_string(static_cast<int>(value));
  }
  return {};
}

float StoredBest(const Preferences& prefs, GameMode mode) {
  switch (mode) {
    case GameMode::Racing: return prefs.GetFloat(keys::kBestDistance);
    case GameMode::Flipping: return static_cast<float>(prefs.GetInt(keys::kBestScore));
    case GameMode::Survival: return prefs.GetFloat(keys::kBestTime);
    case GameMode::Destroy: return static_cast<float>(prefs.GetInt(keys::kBestScoreGameplay4));
  }
  return 0.0f;
}

// Only a strictly greater value is written, so a tie leaves the record alone. Each mode must use
// the same key and number type as in StoredBest.
void KeepBest(Preferences& prefs, GameMode mode, float value) {
  switch (mode) {
    case GameMode::Racing:
      if (prefs.GetFloat(keys::kBestDistance) < value) prefs.SetFloat(keys::kBestDistance, value);
      break;
    case GameMode::Survival:
      if (prefs.GetFloat(keys::kBestTime) < value) prefs.SetFloat(keys::kBestTime, value);
      break;
    case GameMode::Flipping:
      if (prefs.GetInt(keys::kBestScore) < static_cast<int>(value)) prefs.SetInt(keys::kBestScore, static_cast<int>(value));
      break;
    case GameMode::Destroy:
      if (prefs.GetInt(keys::kBestScoreGameplay4) < static_cast<int>(value))
        prefs.SetInt(keys::kBestScoreGameplay4, static_cast<int>(value));
      break;
  }
}

// Two lookups: the stored menu mode picks the key that holds that mode's level.
int CurrentLevel(const Preferences& prefs) { return prefs.GetInt(keys::CurrentLevel(prefs.GetInt(keys::kTypeGame))); }

// Works on the menu mode stored at the time of the call, so that must still be the mode just won.
// Each call moves one level on from the stored one, so a second call for the same win would skip a
// level.
void UnlockNextLevel(Preferences& prefs) {
  const int mode = prefs.GetInt(keys::kTypeGame);
  const int next = SaturatingAdd(prefs.GetInt(keys::CurrentLevel(mode)), 1);
  prefs.SetString(keys::LevelMode(mode, next), keys::kOK);
  prefs.SetInt(keys::CurrentLevel(mode), next);
}

}  // namespace flipstick
