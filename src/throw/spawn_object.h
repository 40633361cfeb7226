#pragma once
// Destroy mode: launches targets from three lanes at a rate that rises with time. Offline it
// runs on its own; online only the master client launches, while the match is being played.
// The end of play of the thrown object sets isStop, which stops it for good.
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class SpawnObject : public Component, public SingleInstance<SpawnObject> {
 public:
  std::vector<std::string> listObject;  // target template names
  Vec3 firstPosition1{0}, firstPosition2{0}, firstPosition3{0};
  float time = 0;
  float maxTime = 0;
  float timeLevel = 0;
  bool isStop = false;
  Ref<Object> go;  // the most recently launched target

  // The launch interval after `secondsSinceStart`: 2 s, then 0.25 s shorter every 30 s, down
  // to 0.75 s from 150 s on.
  static float IntervalAt(float secondsSinceStart);

  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override { ReleaseInstance(); }
  static void Describe(TypeBuilder<SpawnObject>& t);
};

}  // namespace flipstick
