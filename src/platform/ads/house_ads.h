#pragma once
// The house-ads provider: rewarded videos that promote our other games, drawn by our own
// renderer instead of fetched from an ad network. A load answers after a set delay of unscaled
// time, or fails at a set rate (drawn from the shared random source, so seeded runs repeat).
// Showing builds a full-screen widget overlay in the persistent scene (canvas sort order 1000)
// from a creative of content/ads: a gradient, moving shapes, the game's title and tagline, a
// call to action, a progress bar and a countdown. When the countdown ends the reward is earned
// and a close button appears; the "skip" control closes earlier and earns nothing. The game's
// time scale is left alone, but its input is captured while the overlay is up (only the
// overlay's buttons answer the pointer; the back key does nothing). Headless runs build the
// same overlay, so scripts read and click it.
//
// Overlay paths: HouseAd/Countdown (text), HouseAd/Close (button, once earned), HouseAd/Skip
// (button, until earned), HouseAd/Cta (button: opens the promoted game's store link).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/ads/rewarded_video.h"
#include "platform/app/app_config.h"
#include "platform/content/content_error.h"
#include "platform/scene/handle.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

class Engine;
class Object;

// A shape that swings between two points of the screen (canvas units from the centre).
struct HouseAdShape {
  ImageShape shape = ImageShape::Circle;
  Vec4 color{1.0f};
  Vec2 size{120.0f, 120.0f};
  Vec2 from{0.0f}, to{0.0f};
  float period = 2.0f;  // seconds for one swing there and back
  float phase = 0.0f;   // 0..1 of a period
  float pulse = 0.0f;   // how much the size breathes, as a share of it
};

struct HouseAdCreative {
  static constexpr float kShortest = 5.0f;
  static constexpr float kLongest = 15.0f;

  std::string name;  // file name without extension
  std::string title;
  std::string tagline;
  std::string callToAction = "PLAY NOW";
  float duration = 8.0f;  // seconds until the reward, kShortest..kLongest
  int storeLink = -1;     // index in the store links of the promoted game, -1 for none
  Vec4 top{0.10f, 0.16f, 0.42f, 1.0f}, bottom{0.24f, 0.48f, 0.98f, 1.0f};
  Vec4 titleColor{1.0f}, textColor{1.0f}, accent{1.0f, 0.82f, 0.25f, 1.0f};
  std::vector<HouseAdShape> shapes;

  // From a creative file's JSON; problems go to `errors` as "FILE: /pointer: expected ...".
  static std::optional<HouseAdCreative> Parse(const nlohmann::json& j, const std::string& file,
                                              std::vector<std::string>& errors);
  static std::optional<HouseAdCreative> Read(const nlohmann::json& j, const std::string& file,
                                             std::vector<ContentError>& problems);
};

// Every content/ads/*.json in name order; files with errors are left out (and listed).
std::vector<HouseAdCreative> LoadHouseAdCreatives(const std::filesystem::path& dir, std::vector<std::string>& errors);
// Shown when no creative file could be read, so the provider always has something to play.
HouseAdCreative FallbackHouseAdCreative();

class HouseAdsProvider : public RewardedVideoProvider {
 public:
  static constexpr const char* kOverlayName = "HouseAd";
  static constexpr int kSortOrder = 1000;

  // `openStoreLink` runs when the player presses the call to action of a creative with a link.
  HouseAdsProvider(Engine& engine, HouseAdsConfig config, std::vector<HouseAdCreative> creatives,
                   std::function<void(int storeLink)> openStoreLink);
  // Registers the provider as the engine's RewardedVideoProvider.
  static HouseAdsProvider& Install(Engine& engine, HouseAdsConfig config, std::vector<HouseAdCreative> creatives,
                                   std::function<void(int)> openStoreLink = {});

  void Initialize(std::string_view applicationId) override;
  void Load(const AdRequest& request, std::string_view adUnitId) override;
  bool IsLoaded() const override { return loaded_; }
  void Show() override;

  // The player's close and skip controls: ends the video; earned only if watched to the end.
  void Close();

  bool loading() const { return loading_; }
  bool showing() const { return showing_; }
  bool rewardEarned() const { return earned_; }
  // Seconds left on the countdown of the video on screen (0 when none).
  float remaining() const;
  Object* overlay() const { return overlay_.get(); }
  const HouseAdCreative* current() const { return showing_ ? &creatives_[shownCreative_] : nullptr; }
  const std::vector<HouseAdCreative>& creatives() const { return creatives_; }
  const HouseAdsConfig& config() const { return config_; }
  void set_config(HouseAdsConfig config) { config_ = config; }

 protected:
  void Advance() override;

 private:
  void BuildOverlay(const HouseAdCreative& creative);
  void Animate(const HouseAdCreative& creative, float elapsed);
  void EarnReward();
  double now() const;

  Engine& engine_;
  HouseAdsConfig config_;
  std::vector<HouseAdCreative> creatives_;
  std::function<void(int)> openStoreLink_;
  bool initialized_ = false;
  bool loading_ = false;
  bool loadFails_ = false;
  double loadDue_ = 0.0;
  bool loaded_ = false;
  bool showing_ = false;
  bool earned_ = false;
  double shownAt_ = 0.0;
  size_t nextCreative_ = 0;
  size_t shownCreative_ = 0;

  // The overlay's moving parts.
  Ref<Object> overlay_;
  Ref<Text> countdown_, title_;
  Ref<Image> progressFill_;
  Ref<Object> close_, skip_, cta_;
  std::vector<Ref<WidgetRect>> shapes_;
};

}  // namespace flipstick
