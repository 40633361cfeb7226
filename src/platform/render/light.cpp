/*
 * Binds the sun's settings to the field names by which the component type system reaches them.
 */
#include "platform/render/light.h"

namespace flipstick {

void Light::Describe(TypeBuilder<Light>& t) {
  t.Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowStrength", &Light::shadowStrength)
      .Field("shadowDistance", &Light::shadowDistance);
}

}  // namespace flipstick
