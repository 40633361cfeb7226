/*
 * Builds the settings from compiled-in defaults and then lays the entries of a JSON file over
 * them. The constructor fills in the store links first and Load runs Read on that same object, so
 * an entry the file leaves out keeps its default. Problems gather as ContentError records while
 * Read works through the sections and become text lines at the end of Load.
 */
#include "platform/app/app_config.h"

#include <cmath>
#include <regex>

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

// The "online" section: room service regions, the default port and the timeouts.
void ReadOnline(const Json& online, JsonReader& read, net::OnlineSettings& out) {
  // The port group takes one to five digits with no leading zero, so std::stoi cannot overflow on
  // it. The range test in the loop then turns away a port such as 70000, which does match the
  // pattern.
  static const std::regex kHostPort(R"([A-Za-z0-9.\-]+:([1-9][0-9]{0,4}))");
  read.Known(online, "/online", {"servers", "port", "connectTimeout", "disconnectTimeout"}, "setting");
  if (online.contains("servers")) {
    const Json& servers = online["servers"];
    // An empty array passes, since the loop below has nothing to check, and it replaces the
    // default list with an empty one.
    bool good = servers.is_array();
    std::smatch m;
    for (size_t i = 0; good && i < servers.size(); ++i) {
      good = servers[i].is_string();
      const std::string text = good ? servers[i].get<std::string>() : "";
      // The order of the tests matters: m[1] holds digits only after a successful match, and
      // std::stoi throws on an empty string.
      good = good && std::regex_match(text, m, kHostPort) && std::stoi(m[1]) <= 65535;
    }
    if (good) out.servers = servers.get<std::vector<std::string>>();
    else read.Fail("/online/servers", "expected an array of \"host:port\" strings");
  }
  // The port is read as a float, which holds every whole number up to 65535 exactly. A value of
  // 8080.5 is inside the range but differs from its floor, so it is reported and out.port stays as
  // it was.
  float port = out.port;
  read.Number(online, "/online", "port", 1.0f, 65535.0f, port);
  if (port != std::floor(port)) read.Fail("/online/port", "expected a whole number");
  else out.port = static_cast<uint16_t>(port);
  read.Number(online, "/online", "connectTimeout", 0.1f, 60.0f, out.connectTimeout);
  read.Number(online, "/online", "disconnectTimeout", 1.0f, 120.0f, out.disconnectTimeout);
}

}  // namespace

AppConfig::AppConfig() : storePage(std::string(kStorePrefix) + "games.flipstick.flipstick") {
  // Fills all kStoreLinkCount slots up front; Read assigns to them by index and does not grow the
  // vector.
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
  read.Known(root, "", {"ads", "storePage", "storeLinks", "online"}, "setting");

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
    // The links are taken all together or not at all. Every entry is checked before the first is
    // assigned, so 19 good links and one empty string leave all the defaults in place.
    bool good = links.is_array() && links.size() == kStoreLinkCount;
    for (size_t i = 0; good && i < links.size(); ++i) good = links[i].is_string() && !links[i].get<std::string>().empty();
    if (good) {
      for (size_t i = 0; i < links.size(); ++i) storeLinks[i] = links[i].get<std::string>();
    } else {
      read.Fail("/storeLinks", "expected an array of " + std::to_string(kStoreLinkCount) + " non-empty strings");
    }
  }
  if (read.Object(root, "", "online")) ReadOnline(root["online"], read, online);
}

}  // namespace flipstick
