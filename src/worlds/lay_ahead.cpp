/*
 * Sizes the template pools for a row's live batches.
 */
#include "worlds/lay_ahead.h"

#include "platform/scene/engine.h"

namespace flipstick {

void PreparePieces(Engine& engine, const std::vector<std::string>& templates, int batch, bool drawnAtRandom) {
  if (templates.empty()) return;
  // Rounded up: a batch of 10 over 4 templates gives 33 / 4 = 8, so 9 are prepared each, or 16 if
  // drawn at random.
  const size_t share = (kBatchesLive * static_cast<size_t>(batch) + templates.size() - 1) / templates.size();
  for (const std::string& name : templates) engine.PrepareInstances(name, drawnAtRandom ? 2 * share : share + 1);
}

}  // namespace flipstick
