#pragma once
// A row laid ahead of the player (road, props, scenery) grows by one batch each time the player
// comes within `lookAhead` of its end; it is armed again once its end is far enough ahead.
#include <string>
#include <vector>

namespace flipstick {

class Engine;

// Batches of a row live at once, at most: the one just laid ahead, the one the player is on and
// the one behind, which goes as the player leaves it.
inline constexpr int kBatchesLive = 3;

// Asks the template pools to hold enough pieces for the live batches of `batch` drawn from
// `templates` (each drawn at random: twice its share, for the luck of the draw), so that
// later batches build nothing in play.
void PreparePieces(Engine& engine, const std::vector<std::string>& templates, int batch, bool drawnAtRandom);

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
