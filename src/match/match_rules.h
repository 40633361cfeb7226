#pragma once
// The plain rules of a match, apart from the components so they can be checked on their own:
// the targets of a numbered level, the coins a finished play pays, and the stored records.
#include <string>

#include "core/match_mode.h"
#include "throw/match_link.h"

namespace flipstick {

class Preferences;

// The target of level `level` (0-based) of a mode: racing the road length (the goal stands 2
// beyond it), flipping the flips, destroy the targets hit. Survival has no levels (0).
float LevelTarget(GameMode mode, int level);

// How far a play has come towards its level's target, 0..1 (an unset target reads as 0).
float LevelProgress(GameMode mode, const PlayResult& sofar, float target);

// Coins of a finished play (never negative).
int RacingCoins(float distance);
int FlippingCoins(int flips);
int SurvivalCoins(float seconds);
int DestroyCoins(int score);
int PlayCoins(GameMode mode, const PlayResult& result);

// A mode's endless record: the value of a play, its label, and the stored best.
float PlayValue(GameMode mode, const PlayResult& result);
std::string ValueLabel(GameMode mode, float value);
float StoredBest(const Preferences& prefs, GameMode mode);
// Stores `value` when it beats the stored best.
void KeepBest(Preferences& prefs, GameMode mode, float value);

// The level of a menu mode ("TypeGame") the player plays next, and the unlock of a won one.
int CurrentLevel(const Preferences& prefs);
void UnlockNextLevel(Preferences& prefs);

}  // namespace flipstick
