#pragma once
// Pointer presses on widgets: a press and a release inside the same button clicks it (the
// topmost, last-drawn, button under the pointer wins); a press on an input field focuses it for
// typing. Such a press is the widget's alone: gameplay reads neither it nor its release. Every
// other press reaches gameplay, unless an overlay has captured the input (platform/input/input.h);
// widgets read the device itself. Headless runs use the same system,
// so scripted pointers click buttons as a player's finger does.
#include <string>

#include "platform/scene/handle.h"
#include "platform/scene/system.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

class Engine;

class WidgetInput : public EngineSystem {
 public:
  explicit WidgetInput(Engine& engine) : engine_(engine) {}
  static WidgetInput& Install(Engine& engine);

  void DeliverEvents() override;
  void SceneUnloading(Scene&) override;

  // The field typed into, if any; the window starts text input (the soft keyboard) for it.
  InputField* focused() const { return focused_.get(); }
  ScreenRect focusedRect() const;
  void Focus(InputField* field);
  // Typing into the focused field (from the device's text input).
  void TypeText(const std::string& utf8);
  void Backspace();
  // Enter, or a press elsewhere: runs the field's onEndEdit bindings and drops the focus.
  void EndEdit();
  Button* pressedButton() const { return pressed_.get(); }

 private:
  // The topmost active widget component of type T under `point`, in draw order.
  template <class T> T* TopmostAt(Vec2 point) const;

  Engine& engine_;
  Ref<Button> pressed_;
  Ref<InputField> focused_;
};

}  // namespace flipstick
