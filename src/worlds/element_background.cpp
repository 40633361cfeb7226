/*
 * Publishes the element's id, the mark that DynamicBackground2 reads and swaps.
 */
#include "worlds/element_background.h"

#include "platform/content/component_types.h"

namespace flipstick {

void ElementBackground::Describe(TypeBuilder<ElementBackground>& t) { t.Field("id", &ElementBackground::id); }

}  // namespace flipstick
