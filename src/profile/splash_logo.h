#pragma once
// The splash: the background goes from white to black in the first quarter second, then back
// to white while the logo fades in over 1.5 s; after 3.5 s the menu loads.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Image;

class SplashLogo : public Component {
 public:
  Ref<Image> background;
  Ref<Image> logo;

  void OnFrame() override;
  static void Describe(TypeBuilder<SplashLogo>& t);

 private:
  float time = 0.0f;   // seconds since the splash started, scaled game clock
  float color = 0.0f;  // current grey level of the background
};

}  // namespace flipstick
