#pragma once
// A row laid ahead of the player (road, props, scenery) grows by one batch each time the player
// comes within `lookAhead` of its end; it is armed again once its end is far enough ahead.
#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace flipstick {

// Asks the template pools to hold enough pieces for two batches of `batch` drawn from
// `templates` (each drawn at random: twice its share, for the luck of the draw), so that
// later batches build nothing in play.
inline void PreparePieces(Engine& engine, const std::vector<std::string>& templates, int batch, bool drawnAtRandom) {
  if (templates.empty()) return;
  const size_t share = (2 * static_cast<size_t>(batch) + templates.size() - 1) / templates.size();
  for (const std::string& name : templates) engine.PrepareInstances(name, drawnAtRandom ? 2 * share : share + 1);
}

inline bool BatchDue(float endX, float playerX, float lookAhead, bool& armed) {
  if (endX - playerX < lookAhead) {
    const bool due = armed;
    armed = false;
    return due;
  }
  armed = true;
  return false;
}

}  // namespace flipstick
