#pragma once
// A value published for a scene that code without an engine at hand looks up (the match, the
// room link): one per engine, so several engines in one process (the peers of a test room) each
// reach their own. The running engine's entry answers (Engine::Running); else one set outside
// every engine (a bare test); outside every frame the latest set.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/scene/engine.h"

namespace flipstick {

template <class T> class PerEngine {
 public:
  T* Current() const {
    const Engine* running = Engine::Running();
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (!running || it->first == running) return it->second;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (!it->first) return it->second;
    return nullptr;
  }
  // For the running engine, replacing what it had (and `value` wherever it was); null clears it.
  void Set(T* value) {
    const Engine* running = Engine::Running();
    std::erase_if(entries_, [&](const auto& e) { return e.first == running || (value && e.second == value); });
    if (value) entries_.emplace_back(running, value);
  }
  // Wherever it was set.
  void Remove(T* value) {
    std::erase_if(entries_, [&](const auto& e) { return e.second == value; });
  }

 private:
  std::vector<std::pair<const Engine*, T*>> entries_;
};

}  // namespace flipstick
