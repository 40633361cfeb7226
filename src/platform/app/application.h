#pragma once
// The application's services that are neither scenes nor devices: the build's settings
// (app_config.h) and opening links (store pages) with the platform. Game code reaches it as
// engine().system<Application>(); it is absent in tools and bare test engines, so callers test
// for it.
#include <functional>
#include <string>
#include <string_view>

#include "platform/app/app_config.h"
#include "platform/scene/system.h"

namespace flipstick {

class Engine;

class Application : public EngineSystem {
 public:
  // Hands a link to the platform; false when it could not be opened.
  using UrlOpener = std::function<bool(const std::string& url)>;

  Application(AppConfig config, UrlOpener opener) : config_(std::move(config)), opener_(std::move(opener)) {}
  static Application& Install(Engine& engine, AppConfig config, UrlOpener opener);

  const AppConfig& config() const { return config_; }

  // Opens `url` in the browser or the store app. An empty link is ignored.
  bool OpenUrl(std::string_view url);
  // Entry `index` (0..19) of the store links of our other games; out of range does nothing.
  bool OpenStoreLink(int index);
  // This game's own store page.
  bool OpenStorePage() { return OpenUrl(config_.storePage); }

 private:
  AppConfig config_;
  UrlOpener opener_;
};

// SDL's open-URL call (a browser on desktop, the store app on phones).
Application::UrlOpener SystemUrlOpener();
// Headless runs and tests: the link is only logged.
Application::UrlOpener LoggingUrlOpener();

// Reads content/config.json of `contentDir` and installs the Application and the rewarded
// video provider on `engine`. Headless runs log links instead of opening them.
// `server` ("host:port"), when given, replaces the configured room service regions for this run.
void InstallAppServices(Engine& engine, const std::filesystem::path& contentDir, bool headless,
                        const std::string& server = "");

}  // namespace flipstick
