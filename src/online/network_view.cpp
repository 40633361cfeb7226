#include "online/network_view.h"
#include "platform/content/component_types.h"

namespace flipstick {

void NetworkView::Describe(TypeBuilder<NetworkView>& t) {
  t.Field("viewID", &NetworkView::viewID).Field("isMine", &NetworkView::isMine);
}

}  // namespace flipstick
