/*
 * Drives the splash from one accumulated clock: each frame adds the frame time, derives a grey
 * level and a logo alpha from the total, and writes them to whichever images are bound.
 */
#include "profile/splash_logo.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include "core/math.h"
#include "core/names.h"
#include "platform/scene/engine.h"

namespace flipstick {

void SplashLogo::OnFrame() {
  time += engine().clock().delta();
  float x;
  float logoAlpha;
  if (time > 0.25f) {
    // At 1.0 s this gives 0.75 / 1.5 = 0.5: mid-grey, with the logo half opaque.
    x = Lerp(0.0f, 1.0f, (time - 0.25f) / 1.5f);
    logoAlpha = x;
  } else {
    x = Lerp(1.0f, 0.0f, time * 4.0f);
    logoAlpha = 0.0f;
  }
  color = x;
  if (Image* b = background.get()) b->color = Vec4(x, x, x, 1.0f);
  if (Image* l = logo.get()) l->color = Vec4(1.0f, 1.0f, 1.0f, logoAlpha);
  // Requested every frame until the load takes effect at the end of the frame.
  if (time > 3.5f) engine().LoadScene(scenes::kMenu);
}

void SplashLogo::Describe(TypeBuilder<SplashLogo>& t) {
  t.Field("background", &SplashLogo::background).Field("logo", &SplashLogo::logo);
}

}  // namespace flipstick
