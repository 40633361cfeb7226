#pragma once
// Every key the game keeps in the preference store. Composed keys are a fixed prefix followed
// by decimal integers with no separator ("LevelMode" + mode + level, e.g. LevelMode112).
// Flag keys hold "OK" when set and "" when clear.
#include <string>
#include <string_view>

namespace flipstick::keys {

inline constexpr std::string_view kTypeGame = "TypeGame";                  // int: 0 racing, 1 flipping, 2 destroy
inline constexpr std::string_view kOfflineMode = "OfflineMode";            // string: "LevelMode" or "EndlessMode"
inline constexpr std::string_view kSizeRoom = "SizeRoom";                  // int
inline constexpr std::string_view kModeGame = "ModeGame";                  // string: matchmaking key
inline constexpr std::string_view kCoin = "Coin";                          // int
inline constexpr std::string_view kElo = "Elo";                            // int; first run 1000
inline constexpr std::string_view kResultElo = "ResultElo";                // int
inline constexpr std::string_view kFirstElo = "FirstElo";                  // flag
inline constexpr std::string_view kCountRateGame = "CountRateGame";        // int
inline constexpr std::string_view kRateGame = "RateGame";                  // flag
inline constexpr std::string_view kNamePlayer = "NamePlayer";              // string
inline constexpr std::string_view kFirstPlayername = "FirstPlayername";    // flag
inline constexpr std::string_view kFirstTutorial = "FirstTutorial";        // flag
inline constexpr std::string_view kMainIDSkin = "MainIDSkin";              // int: skin family 0..14
inline constexpr std::string_view kSubIDSkin = "SubIDSkin";                // int: colour variant
inline constexpr std::string_view kFirstSkin = "FirstSkin";                // flag
inline constexpr std::string_view kVideoAdRewarded = "VideoAdRewarded";    // int: 0 skin trial, 1 coins
inline constexpr std::string_view kRequestRewardAds = "RequestRewardAds";  // flag, cleared at launch
inline constexpr std::string_view kSuccessLoadAds = "SuccessLoadAds";      // flag
inline constexpr std::string_view kBestDistance = "BestDistance";          // float
inline constexpr std::string_view kBestScore = "BestScore";                // int
inline constexpr std::string_view kBestTime = "BestTime";                  // float, seconds
inline constexpr std::string_view kBestScoreGameplay4 = "BestScoreGameplay4";  // int
inline constexpr std::string_view kQualityGraphic = "QualityGraphic";      // int; first run 2
inline constexpr std::string_view kFirstQualityGraphic = "FirstQualityGraphic";  // flag
inline constexpr std::string_view kIDGamePopupAds = "IDGamePopupAds";      // int; first run 19
inline constexpr std::string_view kFirstIDGamePopupAds = "FirstIDGamePopupAds";  // flag

inline constexpr std::string_view kOK = "OK";
inline constexpr std::string_view kLevelMode = "LevelMode";
inline constexpr std::string_view kEndlessMode = "EndlessMode";

inline std::string LevelMode(int mode, int level) {
  return "LevelMode" + std::to_string(mode) + std::to_string(level);
}
inline std::string CurrentLevel(int mode) { return "CurrentLevel" + std::to_string(mode); }
inline std::string Skin(int family) { return "Skin" + std::to_string(family); }
inline std::string TimeIDTry(int family) { return "TimeIDTry" + std::to_string(family); }

}  // namespace flipstick::keys
