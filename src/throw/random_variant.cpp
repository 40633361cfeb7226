#include "throw/random_variant.h"
#include "platform/content/component_types.h"

#include "core/random.h"
#include "platform/scene/engine.h"

namespace flipstick {

void RandomVariant::OnStart() {
  if (variants.empty()) return;
  const int keep = Random::Range(0, static_cast<int>(variants.size()));
  Object* kept = variants[static_cast<size_t>(keep)].get();
  if (kept) kept->SetActive(true);
  for (const Ref<Object>& ref : variants)
    // A variant listed twice is never destroyed as the copy of the one kept.
    if (Object* variant = ref.get(); variant && variant != kept) engine().Destroy(variant);
}

void RandomVariant::Describe(TypeBuilder<RandomVariant>& t) { t.Field("variants", &RandomVariant::variants); }

}  // namespace flipstick
