#pragma once
// Settings of this build that are not content: the advertising account, this game's store
// page and the store links of our other games. Read once at start from content/config.json
// (documented in README.md, "Configuration"); every setting has a working default, so a
// missing file or a bad entry costs only that entry, with a log line.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/content/content_error.h"
#include "platform/network/online_settings.h"

namespace flipstick {

struct HouseAdsConfig {
  float loadDelay = 2.0f;    // unscaled seconds from a load request to its answer
  float failureRate = 0.0f;  // share of loads that fail, 0..1
};

struct AdsConfig {
  // Not secrets, but kept out of logs above debug level all the same.
  std::string applicationId = "flipstick-house-app";
  std::string rewardedAdUnitId = "flipstick-house-rewarded";
  HouseAdsConfig houseAds;
};

struct AppConfig {
  static constexpr int kStoreLinkCount = 20;

  AdsConfig ads;
  std::string storePage;                // this game's own store page (the rate prompt)
  std::vector<std::string> storeLinks;  // kStoreLinkCount entries, other games, in popup order
  net::OnlineSettings online;           // where the room service is (README.md, "Online play")

  AppConfig();
  // The defaults, overridden entry by entry from `file`. Problems ("config.json: /ads/x:
  // expected ...") are appended to `errors` and leave that entry at its default.
  static AppConfig Load(const std::filesystem::path& file, std::vector<std::string>& errors);

 private:
  void Read(const std::filesystem::path& file, std::vector<ContentError>& problems);
};

}  // namespace flipstick
