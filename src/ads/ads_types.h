#pragma once
namespace flipstick {
class ComponentTypes;
// The rewarded-video components content may name.
void RegisterAdsTypes(ComponentTypes& types);
}  // namespace flipstick
