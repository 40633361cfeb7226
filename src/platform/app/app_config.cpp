#include "platform/app/app_config.h"

#include "platform/content/json_file.h"

namespace flipstick {

namespace {

constexpr const char* kStorePrefix = "https://play.google.com/store/apps/details?id=";

// Our other games, in the order of the more-games table (index 0..19).
constexpr const char* kOtherGames[AppConfig::kStoreLinkCount] = {
    "games.flipstick.towertumble", "games.flipstick.bottlebounce", "games.flipstick.knifeline",
    "games.flipstick.pancakepop",  "games.flipstick.rooftoprun",   "games.flipstick.stackjack",
    "games.flipstick.hoopdrop",    "games.flipstick.rocketroll",   "games.flipstick.cubecannon",
    "games.flipstick.paperplane",  "games.flipstick.skateflip",    "games.flipstick.marblemaze",
    "games.flipstick.jellyjump",   "games.flipstick.boxfort",      "games.flipstick.slingsheep",
    "games.flipstick.dartdash",    "games.flipstick.bridgebuild",  "games.flipstick.ballooncrush",
    "games.flipstick.tinytruck",   "games.flipstick.wallwhack"};

}  // namespace

AppConfig::AppConfig() : storePage(std::string(kStorePrefix) + "games.flipstick.flipstick") {
  for (const char* id : kOtherGames) storeLinks.push_back(std::string(kStorePrefix) + id);
}

AppConfig AppConfig::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
  AppConfig config;
  std::vector<ContentError> problems;
  // No file: the defaults are the settings.
  if (std::filesystem::exists(file)) config.Read(file, problems);
  AppendLines(problems, errors);
  return config;
}

void AppConfig::Read(const std::filesystem::path& file, std::vector<ContentError>& problems) {
  const std::string shown = file.filename().string();
  const std::optional<Json> parsed = ReadJsonFile(file, shown, problems);
  if (!parsed) return;
  const Json& root = *parsed;
  JsonReader read(shown, problems);
  if (!root.is_object()) return read.Fail("/", "expected an object");
  read.Known(root, "", {"ads", "storePage", "storeLinks"}, "setting");

  if (read.Object(root, "", "ads")) {
    const Json& account = root["ads"];
    read.Name(account, "/ads", "applicationId", ads.applicationId);
    read.Name(account, "/ads", "rewardedAdUnitId", ads.rewardedAdUnitId);
    if (read.Object(account, "/ads", "houseAds")) {
      const Json& house = account["houseAds"];
      read.Number(house, "/ads/houseAds", "loadDelay", 0.0f, 60.0f, ads.houseAds.loadDelay);
      read.Number(house, "/ads/houseAds", "failureRate", 0.0f, 1.0f, ads.houseAds.failureRate);
    }
  }
  read.Name(root, "", "storePage", storePage);
  if (root.contains("storeLinks")) {
    const Json& links = root["storeLinks"];
    bool good = links.is_array() && links.size() == kStoreLinkCount;
    for (size_t i = 0; good && i < links.size(); ++i) good = links[i].is_string() && !links[i].get<std::string>().empty();
    if (good) {
      for (size_t i = 0; i < links.size(); ++i) storeLinks[i] = links[i].get<std::string>();
    } else {
      read.Fail("/storeLinks", "expected an array of " + std::to_string(kStoreLinkCount) + " non-empty strings");
    }
  }
}

}  // namespace flipstick
