#pragma once
// Test components that write what the engine calls into a shared journal.
#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "platform/content/component_types.h"
#include "platform/scene/engine.h"

namespace flipstick::testing {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class Probe : public Component {
 public:
  std::string label = "probe";
  std::function<void(Probe&)> onFrame;  // extra work in OnFrame
  bool logSteps = false;                 // physics steps are journaled only when asked

  void OnCreate() override { Journal().push_back(label + ".create"); }
  void OnStart() override { Journal().push_back(label + ".start"); }
  void OnFrame() override {
    Journal().push_back(label + ".frame");
    if (onFrame) onFrame(*this);
  }
  void OnPhysicsStep() override {
    if (logSteps) Journal().push_back(label + ".step");
  }
  void OnDestroy() override { Journal().push_back(label + ".destroy"); }
  static void Describe(TypeBuilder<Probe>& t) { t.Field("label", &Probe::label); }
};

// A component with no per-frame work: the engine must stop calling it.
class Idle : public Component {
 public:
  static void Describe(TypeBuilder<Idle>&) {}
};

// A run-wide single instance: the first one is kept across loads, later copies remove themselves.
class RunWide : public Component, public SingleInstance<RunWide> {
 public:
  std::string label;
  void OnCreate() override {
    if (!ClaimInstance()) {
      engine().Destroy(&object());
      return;
    }
    engine().KeepAcrossLoads(object());
  }
  static void Describe(TypeBuilder<RunWide>& t) { t.Field("label", &RunWide::label); }
};

}  // namespace flipstick::testing
