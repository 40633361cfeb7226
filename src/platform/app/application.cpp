/*
 * Sets up the application's services on an engine and opens links through a replaceable function.
 * InstallAppServices loads the settings, lets a server argument override them, then adds the room
 * scene, the Application and the house ads in that order. The ads' callback leads back to
 * OpenStoreLink, which looks up the link and passes it to the opener.
 */
#include "platform/app/application.h"

#include <SDL.h>

#include "platform/ads/house_ads.h"
#include "platform/log/log.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"

namespace flipstick {

Application& Application::Install(Engine& engine, AppConfig config, UrlOpener opener) {
  return *engine.AddSystem(std::make_unique<Application>(std::move(config), std::move(opener)));
}

bool Application::OpenUrl(std::string_view url) {
  if (url.empty() || !opener_) return false;
  return opener_(std::string(url));
}

bool Application::OpenStoreLink(int index) {
  if (index < 0 || index >= static_cast<int>(config_.storeLinks.size())) return false;
  return OpenUrl(config_.storeLinks[static_cast<size_t>(index)]);
}

Application::UrlOpener SystemUrlOpener() {
  return [](const std::string& url) {
    log::Info("opening link ", url);
    // SDL_OpenURL returns 0 on success, which means the request was handed over, not that a page
    // was shown.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log::Warning("could not open link ", url, ": ", SDL_GetError());
    return false;
  };
}

Application::UrlOpener LoggingUrlOpener() {
  return [](const std::string& url) {
    log::Info("link (not opened in a headless run): ", url);
    return true;
  };
}

void InstallAppServices(Engine& engine, const std::filesystem::path& contentDir, bool headless, const std::string& server) {
  std::vector<std::string> errors;
  AppConfig config = AppConfig::Load(contentDir / "config.json", errors);
  for (const auto& e : errors) log::Warning("settings: ", e, " (the default is kept)");
  // The vector is used again for the ads; left full, it would log the settings problems a second
  // time as house ads.
  errors.clear();
  std::vector<HouseAdCreative> creatives = LoadHouseAdCreatives(contentDir / "ads", errors);
  for (const auto& e : errors) log::Warning("house ads: ", e, " (that creative is left out)");
  // Has to come before the connection is made, which is given config.online on the next line.
  if (!server.empty()) config.online.servers = {server};
  engine.AddSystem(std::make_unique<RoomScene>(engine, std::make_unique<ClientRoomConnection>(config.online)));
  Application& app = Application::Install(engine, config, headless ? LoggingUrlOpener() : SystemUrlOpener());
  // The callback holds a reference to app, so the Application must still exist whenever the
  // provider calls it.
  HouseAdsProvider::Install(engine, config.ads.houseAds, std::move(creatives),
                            [&app](int storeLink) { app.OpenStoreLink(storeLink); });
}

}  // namespace flipstick
