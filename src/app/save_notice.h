#pragma once
// "progress not saved": a small notice at the top of the screen for as long as a change to the
// player's profile waits for the disk (full, locked, read-only). Play goes on underneath; the
// store retries those writes every few seconds from here and the notice goes once they land.
#include "platform/scene/handle.h"
#include "platform/scene/object.h"
#include "platform/scene/system.h"

namespace flipstick {

class Engine;

class SaveNotice : public EngineSystem {
 public:
  static constexpr const char* kObjectName = "SaveNotice";
  static constexpr const char* kText = "progress not saved";

  static SaveNotice& Install(Engine& engine);
  explicit SaveNotice(Engine& engine);
  void LateFrame() override;
  Object* notice() const { return notice_.get(); }

 private:
  Engine& engine_;
  Ref<Object> notice_;
};

}  // namespace flipstick
