/*
 * Gives the component registry a list of former names for types and fields, each leading to a
 * current name. Two tables are walked in order, types first and fields second. A pair the registry
 * does not accept is written down as text and the walk goes on, so one call reports all such pairs
 * instead of stopping at the first.
 */
#include "app/former_names.h"

#include <utility>
#include <string>
#include <vector>

#include "platform/content/component_types.h"

namespace flipstick {

// The result is the only report: nothing is logged or thrown here, so a caller that drops it never
// learns that a name was not accepted. A type reads "Interactive -> ContactPart", a field
// "ContactPart.throwObject -> owner".
std::vector<std::string> RegisterFormerNames(ComponentTypes& types) {
  std::vector<std::string> unknown;
  // Types renamed one for one. (The old match manager is now two components; its name finds
  // the manager, whose fields are below; the HUD's labels and panels are on MatchHud.)
  for (const auto& [former, current] : {
           // The former name is on the left, the current one on the right, and no name occurs
           // twice on either side. std::pair is spelled out because the loop must deduce one
           // element type from the list; string literals of different lengths all become const
           // char* in it, while bare braces would not compile. RegisterAdsTypes registers
           // NeedsVideoButton but not the class named CheckRewardButton, so that name is free to
           // lead to NeedsVideoButton.
           std::pair{"GameManagerGameplay1", "MatchManager"}, std::pair{"Interactive", "ContactPart"},
           std::pair{"SpawnObject", "TargetSpawner"}, std::pair{"ObjectGameplay4", "DestroyTarget"},
           std::pair{"TriggerEndGameGameplay4", "DestroyEndZone"}, std::pair{"DeathObject", "DeathHazard"},
           std::pair{"DestroyObject", "RemoveWhenPassed"}, std::pair{"ObjectMovement", "SlidingProp"},
           std::pair{"ObjectRotation", "SpinningProp"}, std::pair{"HandleRandom", "RandomVariant"},
           std::pair{"ListSkin", "SkinFamilies"}, std::pair{"StartTransform", "StartPoses"},
           std::pair{"MainObject", "PiecePlacement"}, std::pair{"DynamicMap", "RoadBuilder"},
           std::pair{"DynamicBackground1", "SceneryRows"}, std::pair{"DynamicBackground2", "LeapfrogBackdrop"},
           std::pair{"ElementBackground", "BackdropElement"}, std::pair{"TriggerBackground", "BackdropTrigger"},
           std::pair{"PriceWeapon", "SkinPrice"}, std::pair{"CreatorPlayername", "NameEntry"},
           std::pair{"BackgroundLogo", "SplashLogo"}, std::pair{"SelectLevel", "LevelGrid"},
           std::pair{"SkinModify", "SkinCarousel"}, std::pair{"ListVolume", "PostProcessProfiles"},
           std::pair{"PopupAds", "MoreGamesPopup"}, std::pair{"SettingQuality", "QualitySetting"},
           std::pair{"ShowFPS", "FpsLabel"}, std::pair{"UIPanel", "ClosablePanel"},
           std::pair{"CheckRewardButton", "NeedsVideoButton"}})
    if (!types.AddFormerName(former, current)) unknown.push_back(std::string(former) + " -> " + current);

  // One row of the field table. It holds pointers to string literals, which last for the whole
  // run, so a row owns nothing and is cheap to copy.
  struct Field {
    const char* type;
    const char* former;
    const char* current;
  };
  // `type` is the current type name, even where the type was renamed too: statusGame of
  // GameManagerGameplay1 is listed under MatchManager. Each row needs its type because a former
  // name can mean different things: isStop is pinned on ThrowObject but stopped on TargetSpawner,
  // and onceTime1 has four meanings on four types. Within one type a former name must stay unique,
  // as it does here. The list's type is written out so that the rows can be bare braces.
  for (const Field& f : std::initializer_list<Field>{
           {"ThrowObject", "isStop", "pinned"}, {"ThrowObject", "positionStop", "pinPosition"},
           {"ThrowObject", "isReadyThrow", "readyToThrow"}, {"ThrowObject", "timeReadyThrow", "restSeconds"},
           {"ThrowObject", "statusPlayer", "state"}, {"ThrowObject", "countFlipping", "flips"},
           {"ThrowObject", "timeSurvival", "survivalSeconds"}, {"ThrowObject", "countDeath", "deaths"},
           {"ThrowObject", "countScore", "destroyScore"}, {"ThrowObject", "positionGoal", "place"},
           {"ThrowObject", "isWin", "won"}, {"ThrowObject", "isSpawn", "hitTarget"},
           {"ThrowObject", "isMainPlayer", "isLocalPlayer"}, {"ThrowObject", "isDestroyImmediate", "destroyAtOnce"},
           {"ThrowObject", "namePlayer", "playerName"}, {"ThrowObject", "listHeart", "hearts"},
           {"ThrowObject", "startPoint", "swipeStart"}, {"ThrowObject", "endPoint", "swipeEnd"},
           {"ThrowObject", "interactives", "contactParts"}, {"ThrowObject", "isCalculate", "countingFlips"},
           {"ThrowObject", "onceTime1", "endPending"}, {"ThrowObject", "onceTime2", "heldAtSpawn"},
           {"ThrowObject", "onceTime3", "replacementPending"}, {"ThrowObject", "tempScore", "sentFlips"},
           {"ThrowObject", "standardScreenWidth", "referenceScreenWidth"},
           {"ThrowObject", "standardScreenHeight", "referenceScreenHeight"},
           {"MatchManager", "statusGame", "state"}, {"MatchManager", "mainPlayer", "player"},
           {"MatchManager", "playerOfflineGO", "playerTemplate"}, {"MatchManager", "roadDistance", "roadLength"},
           {"MatchManager", "maxCountFlipping", "flipTarget"}, {"MatchManager", "maxCountScore", "scoreTarget"},
           {"MatchManager", "countScoreGameplay4", "destroyScore"}, {"MatchManager", "timeSearching", "searchSeconds"},
           {"MatchManager", "maxTime", "onlineMatchSeconds"}, {"MatchManager", "timeGameplayMultiplayer", "onlineSeconds"},
           {"MatchManager", "firstPositionPlayer", "playerStart"}, {"MatchManager", "cameraFollow", "followCamera"},
           {"MatchManager", "listSkin", "skins"}, {"MatchManager", "explosionGO", "explosionTemplate"},
           {"MatchManager", "positionSpawnGameplay3", "survivalSpawn"}, {"MatchManager", "listHeart", "hearts"},
           {"ContactPart", "throwObject", "owner"}, {"DestroyTarget", "type", "lane"},
           {"TargetSpawner", "listObject", "targetTemplates"}, {"TargetSpawner", "firstPosition1", "backLaneStart"},
           {"TargetSpawner", "firstPosition2", "aheadLaneStart"}, {"TargetSpawner", "firstPosition3", "flatLaneStart"},
           {"TargetSpawner", "time", "sinceLaunch"}, {"TargetSpawner", "maxTime", "interval"},
           {"TargetSpawner", "timeLevel", "sinceStart"}, {"TargetSpawner", "isStop", "stopped"},
           {"TargetSpawner", "go", "lastTarget"}, {"RandomVariant", "listObject", "variants"},
           {"FollowCamera", "gameplay", "variant"}, {"FollowCamera", "onceTime1", "retakeOffset"},
           {"RoadBuilder", "listRoad", "roadTemplates"}, {"RoadBuilder", "listMainObject", "propTemplates"},
           {"RoadBuilder", "firstPositionRoad", "roadStart"}, {"RoadBuilder", "firstPositionMainObject", "propStart"},
           {"RoadBuilder", "lastPositionRoad", "roadEnd"}, {"RoadBuilder", "lastPositionMainObject", "propEnd"},
           {"RoadBuilder", "countRoad", "roadsLaid"}, {"RoadBuilder", "onceTime1", "roadArmed"},
           {"RoadBuilder", "onceTime2", "propsArmed"}, {"SceneryRows", "listBackground1", "nearTemplates"},
           {"SceneryRows", "listBackground2", "farTemplates"}, {"SceneryRows", "firstPositionFence", "fenceStart"},
           {"SceneryRows", "firstPositionBackground1", "nearStart"},
           {"SceneryRows", "firstPositionBackground2", "farStart"}, {"SceneryRows", "lastPositionFence", "fenceEnd"},
           {"SceneryRows", "lastPositionBackground1", "nearEnd"}, {"SceneryRows", "lastPositionBackground2", "farEnd"},
           {"SceneryRows", "onceTime1", "fenceArmed"}, {"SceneryRows", "onceTime2", "nearArmed"},
           {"SceneryRows", "onceTime3", "farArmed"}, {"StartPoses", "startPositionGameplay1", "racingPosition"},
           {"StartPoses", "startRotationGameplay1", "racingRotation"},
           {"StartPoses", "startPositionGameplay2", "flippingPosition"},
           {"StartPoses", "startRotationGameplay2", "flippingRotation"},
           {"StartPoses", "startPositionGameplay3", "survivalPosition"},
           {"StartPoses", "startRotationGameplay3", "survivalRotation"},
           {"StartPoses", "startPositionGameplay4", "destroyPosition"},
           {"StartPoses", "startRotationGameplay4", "destroyRotation"}, {"Swipe", "isDraging", "isDragging"},
           {"Swipe", "isEventHandle", "dragReported"}, {"Swipe", "isEventHandleLeft", "latchedLeft"},
           {"Swipe", "isEventHandleRight", "latchedRight"}, {"Swipe", "onceTime", "dragReportable"},
           {"AdManager", "isPaused", "paused"}, {"MenuManager", "bgTranstation", "fadeOverlay"}})
    if (!types.AddFormerField(f.type, f.former, f.current))
      unknown.push_back(std::string(f.type) + "." + f.former + " -> " + f.current);
  // Empty when every row of both tables was accepted. With two types and one field turned down it
  // holds three texts, the types first, in table order.
  return unknown;
}

}  // namespace flipstick
