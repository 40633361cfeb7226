/*
 * Registers the ad manager and the video-dependent button under the type names content uses for
 * them.
 */
#include "ads/ads_types.h"

#include "ads/ad_manager.h"
#include "ads/needs_video_button.h"
#include "platform/content/component_types.h"

namespace flipstick {

void RegisterAdsTypes(ComponentTypes& types) {
  types.Register<AdManager>("AdManager");
  types.Register<NeedsVideoButton>("NeedsVideoButton");
}

}  // namespace flipstick
