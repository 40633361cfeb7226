/*
 * Exposes the element's front or behind mark as the field "id".
 */
#include "worlds/backdrop_element.h"

#include "platform/content/component_types.h"

namespace flipstick {

void BackdropElement::Describe(TypeBuilder<BackdropElement>& t) { t.Field("id", &BackdropElement::id); }

}  // namespace flipstick
