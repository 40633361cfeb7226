#pragma once
// Interface widgets as scene data. A Canvas is the root of a widget tree and scales it from a
// reference resolution to the screen; every widget object carries a WidgetRect. Drawing lives
// in platform/render; the automation driver reads the same tree. Screen rectangles are in
// pixels from the bottom-left corner, like the pointer.
#include <functional>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080.0f, 1920.0f};
  // 0 matches the width, 1 the height, between blends them logarithmically.
  float matchWidthOrHeight = 0.5f;
  // The screen the layout was drawn for (0 by 0: none). When set, the canvas takes the size the
  // rule above gives on that screen and scales it to fit inside the real one, so on any other
  // shape the whole layout stays on screen and keeps its proportions to the height, like the 3D
  // view (a fixed vertical field of view) behind it.
  Vec2 designScreen{0.0f, 0.0f};
  int sortOrder = 0;

  // Canvas units to screen pixels.
  float ScaleFactor() const;
  static void Describe(TypeBuilder<Canvas>& t);
};

class WidgetRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // The rectangle in canvas units, relative to the canvas's bottom-left corner.
  ScreenRect CanvasRect() const;
  ScreenRect ScreenRectangle() const;
  // Size in canvas units (sizeDelta plus the stretch between the anchors).
  Vec2 size() const;
  Canvas* canvas() const;
  static void Describe(TypeBuilder<WidgetRect>& t);
};

enum class TextAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
template <> struct EnumNames<TextAlignment> {
  static constexpr std::array values{
      std::pair{TextAlignment::UpperLeft, "UpperLeft"},     std::pair{TextAlignment::UpperCenter, "UpperCenter"},
      std::pair{TextAlignment::UpperRight, "UpperRight"},   std::pair{TextAlignment::MiddleLeft, "MiddleLeft"},
      std::pair{TextAlignment::MiddleCenter, "MiddleCenter"}, std::pair{TextAlignment::MiddleRight, "MiddleRight"},
      std::pair{TextAlignment::LowerLeft, "LowerLeft"},     std::pair{TextAlignment::LowerCenter, "LowerCenter"},
      std::pair{TextAlignment::LowerRight, "LowerRight"}};
};

class Text : public Component {
 public:
  std::string text;
  float fontSize = 48.0f;  // canvas units
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool wrap = true;
  bool shadow = true;  // a soft drop shadow for contrast over the game
  static void Describe(TypeBuilder<Text>& t);
};

enum class ImageShape { Rectangle, RoundedRectangle, Circle };
template <> struct EnumNames<ImageShape> {
  static constexpr std::array values{std::pair{ImageShape::Rectangle, "Rectangle"},
                                     std::pair{ImageShape::RoundedRectangle, "RoundedRectangle"},
                                     std::pair{ImageShape::Circle, "Circle"}};
};

// A coloured shape or a picture. Its `enabled` flag hides it without hiding its children.
class Image : public Component {
 public:
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  std::string picture;  // a name in content/pictures, or empty for a plain shape
  ImageShape shape = ImageShape::Rectangle;
  float cornerRadius = 24.0f;  // canvas units, for rounded rectangles
  float fillAmount = 1.0f;     // 0..1 horizontal fill, for bars
  static void Describe(TypeBuilder<Image>& t);
};

// A content-bound click target: an operation of a component on an object.
struct CallBinding {
  Ref<Object> target;
  std::string component;
  std::string call;
  Json arg;
};
template <> struct FieldCodec<CallBinding> {
  static std::optional<std::string> Decode(const Json& j, CallBinding& v, RefResolver& r);
  static Json Encode(const CallBinding& v);
};
// Runs a binding's operation; false (and a log line) when its target is gone.
bool Invoke(Engine& engine, const CallBinding& binding);

// How a button is drawn: by its interactable flag, or as active or disabled whatever the flag
// (a running trial reads as active though it cannot be pressed; a buy the player cannot afford
// reads as disabled though pressing it still explains why).
enum class ButtonLook { ByState, Active, Disabled };
template <> struct EnumNames<ButtonLook> {
  static constexpr std::array values{std::pair{ButtonLook::ByState, "ByState"}, std::pair{ButtonLook::Active, "Active"},
                                     std::pair{ButtonLook::Disabled, "Disabled"}};
};

class Button : public Component {
 public:
  bool interactable = true;
  ButtonLook look = ButtonLook::ByState;
  // Drawn faded and greyed.
  bool looksDisabled() const {
    return look == ButtonLook::Disabled || (look == ButtonLook::ByState && !interactable) || !enabled();
  }
  std::vector<CallBinding> onClick;

  using HandlerId = int;
  HandlerId AddClickHandler(std::function<void()> handler);
  void RemoveClickHandler(HandlerId id);
  void RemoveAllClickHandlers();
  // Runs the content bindings, then the handlers added at run time, in the order added.
  void Click();
  bool pressed() const { return pressed_; }
  void set_pressed(bool pressed) { pressed_ = pressed; }
  static void Describe(TypeBuilder<Button>& t);

 private:
  struct Handler {
    HandlerId id;
    std::function<void()> fn;
  };
  std::vector<Handler> handlers_;
  HandlerId nextId_ = 1;
  bool pressed_ = false;
};

class InputField : public Component {
 public:
  std::string text;
  int characterLimit = 0;  // 0: no limit; counted in UTF-16 code units as typed
  std::string placeholder;
  Ref<Text> textLabel;  // shows the text, or the placeholder while empty
  // Optional: shows the placeholder in a style of its own (a hint) while the text is empty;
  // then `textLabel` shows only the text.
  Ref<Text> placeholderLabel;
  std::vector<CallBinding> onEndEdit;
  // Typing goes here (set by the widget input); a blinking caret follows the text.
  bool focused = false;

  // Typing replaces the text, cut to the character limit.
  void Type(const std::string& typed);
  void OnFrame() override;
  static void Describe(TypeBuilder<InputField>& t);
};

// Length of UTF-8 text in UTF-16 code units (what name limits count).
size_t Utf16Length(const std::string& utf8);

void RegisterWidgetTypes(ComponentTypes& types);

}  // namespace flipstick
