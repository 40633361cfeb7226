#include "platform/app/app_config.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

namespace flipstick {

namespace {

using Json = nlohmann::json;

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

class Reader {
 public:
  Reader(std::string file, std::vector<std::string>& errors) : file_(std::move(file)), errors_(errors) {}

  void Fail(const std::string& pointer, const std::string& what) { errors_.push_back(file_ + ": " + pointer + ": " + what); }

  // Each reads `key` of `object` when present; a wrong value is reported and ignored.
  void String(const Json& object, const std::string& at, const char* key, std::string& out) {
    if (!object.contains(key)) return;
    const Json& v = object[key];
    if (!v.is_string() || v.get<std::string>().empty()) return Fail(at + "/" + key, "expected a non-empty string");
    out = v.get<std::string>();
  }
  void Number(const Json& object, const std::string& at, const char* key, float low, float high, float& out) {
    if (!object.contains(key)) return;
    const Json& v = object[key];
    if (!v.is_number() || v.get<double>() < low || v.get<double>() > high) {
      std::ostringstream what;
      what << "expected a number from " << low << " to " << high;
      return Fail(at + "/" + key, what.str());
    }
    out = v.get<float>();
  }
  bool Object(const Json& object, const std::string& at, const char* key) {
    if (!object.contains(key)) return false;
    if (object[key].is_object()) return true;
    Fail(at + "/" + key, "expected an object");
    return false;
  }

 private:
  std::string file_;
  std::vector<std::string>& errors_;
};

// The "online" section: room service regions, the default port and the timeouts.
void ReadOnline(const Json& online, Reader& read, net::OnlineSettings& out) {
  static const std::regex kHostPort(R"([A-Za-z0-9.\-]+:([1-9][0-9]{0,4}))");
  for (const auto& [key, value] : online.items())
    if (key != "servers" && key != "port" && key != "connectTimeout" && key != "disconnectTimeout")
      read.Fail("/online/" + key, "unknown setting");
  if (online.contains("servers")) {
    const Json& servers = online["servers"];
    bool good = servers.is_array();
    std::smatch m;
    for (size_t i = 0; good && i < servers.size(); ++i) {
      good = servers[i].is_string();
      const std::string text = good ? servers[i].get<std::string>() : "";
      good = good && std::regex_match(text, m, kHostPort) && std::stoi(m[1]) <= 65535;
    }
    if (good) out.servers = servers.get<std::vector<std::string>>();
    else read.Fail("/online/servers", "expected an array of \"host:port\" strings");
  }
  float port = out.port;
  read.Number(online, "/online", "port", 1.0f, 65535.0f, port);
  if (port != std::floor(port)) read.Fail("/online/port", "expected a whole number");
  else out.port = static_cast<uint16_t>(port);
  read.Number(online, "/online", "connectTimeout", 0.1f, 60.0f, out.connectTimeout);
  read.Number(online, "/online", "disconnectTimeout", 1.0f, 120.0f, out.disconnectTimeout);
}

}  // namespace

AppConfig::AppConfig() : storePage(std::string(kStorePrefix) + "games.flipstick.flipstick") {
  for (const char* id : kOtherGames) storeLinks.push_back(std::string(kStorePrefix) + id);
}

AppConfig AppConfig::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
  AppConfig config;
  std::ifstream in(file);
  if (!in) return config;  // no file: the defaults are the settings
  Reader read(file.filename().string(), errors);
  Json root;
  try {
    root = Json::parse(in, nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    read.Fail("/", std::string("not valid JSON (") + e.what() + ")");
    return config;
  }
  if (!root.is_object()) {
    read.Fail("/", "expected an object");
    return config;
  }
  for (const auto& [key, value] : root.items())
    if (key != "ads" && key != "storePage" && key != "storeLinks" && key != "online") read.Fail("/" + key, "unknown setting");

  if (read.Object(root, "", "ads")) {
    const Json& ads = root["ads"];
    read.String(ads, "/ads", "applicationId", config.ads.applicationId);
    read.String(ads, "/ads", "rewardedAdUnitId", config.ads.rewardedAdUnitId);
    if (read.Object(ads, "/ads", "houseAds")) {
      const Json& house = ads["houseAds"];
      read.Number(house, "/ads/houseAds", "loadDelay", 0.0f, 60.0f, config.ads.houseAds.loadDelay);
      read.Number(house, "/ads/houseAds", "failureRate", 0.0f, 1.0f, config.ads.houseAds.failureRate);
    }
  }
  read.String(root, "", "storePage", config.storePage);
  if (root.contains("storeLinks")) {
    const Json& links = root["storeLinks"];
    bool good = links.is_array() && links.size() == kStoreLinkCount;
    for (size_t i = 0; good && i < links.size(); ++i) good = links[i].is_string() && !links[i].get<std::string>().empty();
    if (good) {
      for (size_t i = 0; i < links.size(); ++i) config.storeLinks[i] = links[i].get<std::string>();
    } else {
      read.Fail("/storeLinks", "expected an array of " + std::to_string(kStoreLinkCount) + " non-empty strings");
    }
  }
  if (read.Object(root, "", "online")) ReadOnline(root["online"], read, config.online);
  return config;
}

}  // namespace flipstick
