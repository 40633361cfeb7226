#pragma once
// A row laid ahead of the player (road, props, scenery) grows by one batch each time the player
// comes within `lookAhead` of its end; it is armed again once its end is far enough ahead.
namespace flipstick {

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
