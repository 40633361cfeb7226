#pragma once
// Destroy mode: launches targets from three lanes at a rate that rises with time. Offline it
// runs on its own; online only the master client launches, while the match is being played.
// The match sets `stopped` when an offline play ends, which stops it for good.
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class TargetSpawner : public Component, public SingleInstance<TargetSpawner> {
 public:
  std::vector<std::string> targetTemplates;  // target template names
  Vec3 backLaneStart{0}, aheadLaneStart{0}, flatLaneStart{0};
  float sinceLaunch = 0;
  float interval = 0;    // between launches now
  float sinceStart = 0;  // since the first frame: the interval shortens with it
  bool stopped = false;
  Ref<Object> lastTarget;  // the most recently launched target

  // The launch interval after `secondsSinceStart`: 2 s, then 0.25 s shorter every 30 s, down
  // to 0.75 s from 150 s on.
  static float IntervalAt(float secondsSinceStart);

  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override { ReleaseInstance(); }
  static void Describe(TypeBuilder<TargetSpawner>& t);
};

}  // namespace flipstick
