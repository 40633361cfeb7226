#include "throw/handle_random.h"

#include "core/random.h"
#include "platform/scene/engine.h"

namespace flipstick {

void HandleRandom::OnStart() {
  if (listObject.empty()) return;
  const int keep = Random::Range(0, static_cast<int>(listObject.size()));
  Object* kept = listObject[static_cast<size_t>(keep)].get();
  if (kept) kept->SetActive(true);
  for (const Ref<Object>& ref : listObject)
    // A variant listed twice is never destroyed as the copy of the one kept.
    if (Object* variant = ref.get(); variant && variant != kept) engine().Destroy(variant);
}

}  // namespace flipstick
