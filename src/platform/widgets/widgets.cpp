/*
 * Lays out widgets, runs button clicks and keeps input fields' labels up to date. A widget's
 * rectangle is computed on request from its parent's rectangle in canvas units, and the canvas's
 * scale factor turns it into pixels. Click bindings are checked when content is decoded, then
 * looked up again by name at each click. The field tables at the end tie the members to their
 * names in content.
 */
#include "platform/widgets/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace flipstick {

// ---- layout --------------------------------------------------------------------------------

namespace {

// Canvas units to pixels on `screen` by the reference resolution and the width/height blend.
float BlendedScale(Vec2 screen, Vec2 reference, float matchWidthOrHeight) {
  // The blend is done on logarithms, so doubling and halving weigh the same. A screen twice the
  // reference width and of equal height gives 2 at match 0, 1 at match 1 and about 1.41 at 0.5.
  const float byWidth = std::log2(screen.x / reference.x);
  const float byHeight = std::log2(screen.y / reference.y);
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(byWidth + (byHeight - byWidth) * match);
}

}  // namespace

float Canvas::ScaleFactor() const {
  const Vec2 screen = engine().screenSize();
  if (designScreen.x <= 0.0f || designScreen.y <= 0.0f)
    return BlendedScale(screen, referenceResolution, matchWidthOrHeight);
  // The canvas as drawn for the design screen, fitted inside this one by its limiting side.
  const Vec2 layout = designScreen / BlendedScale(designScreen, referenceResolution, matchWidthOrHeight);
  // The smaller ratio keeps the whole design layout on screen. A 1080 by 1920 layout on a 1440 by
  // 1920 screen gets min(1.33, 1) = 1, and the canvas is then 1440 units wide, with the extra room
  // at the sides.
  return std::min(screen.x / layout.x, screen.y / layout.y);
}

// The search starts at the widget's own object, so a widget on the canvas object finds that
// canvas.
Canvas* WidgetRect::canvas() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->object().GetComponent<Canvas>()) return c;
  return nullptr;
}

ScreenRect WidgetRect::CanvasRect() const {
  // The parent's rectangle: the closest ancestor widget, or the whole canvas.
  ScreenRect parentRect;
  const Transform* parent = transform().parent();
  // Looks at the direct parent alone: under a parent object without a WidgetRect, the whole canvas
  // is the parent rectangle.
  const WidgetRect* parentWidget = parent ? parent->object().GetComponent<WidgetRect>() : nullptr;
  if (object().GetComponent<Canvas>()) parentWidget = nullptr;  // a canvas fills the screen
  if (parentWidget) {
    parentRect = parentWidget->CanvasRect();
  } else if (const Canvas* c = canvas()) {
    const float scale = c->ScaleFactor();
    const Vec2 screen = engine().screenSize();
    parentRect = {0, 0, screen.x / scale, screen.y / scale};
  }
  if (object().GetComponent<Canvas>()) return parentRect;
  const Vec2 parentMin{parentRect.x, parentRect.y};
  const Vec2 parentSize{parentRect.width, parentRect.height};
  // In a 400 by 200 parent at the origin, anchors and pivot of 0.5, a sizeDelta of 100 by 50 and
  // an anchoredPosition of (10, 0) put the pivot at (210, 100) and the corner at (160, 75). With
  // anchors from 0 to 1 the widget stretches instead, and a sizeDelta of -20 makes it 380 by 180.
  const Vec2 aMin = parentMin + parentSize * anchorMin;
  const Vec2 aMax = parentMin + parentSize * anchorMax;
  const Vec2 scale{transform().localScale().x, transform().localScale().y};
  // Scale is applied to the size before the corner is found, so the widget grows around its pivot.
  // The transform's local position and rotation play no part.
  const Vec2 sz = ((aMax - aMin) + sizeDelta) * scale;
  const Vec2 pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition;
  const Vec2 min = pivotPoint - sz * pivot;
  return {min.x, min.y, sz.x, sz.y};
}

Vec2 WidgetRect::size() const {
  const ScreenRect r = CanvasRect();
  return {r.width, r.height};
}

// Undoes the division by the scale factor in CanvasRect: a screen 1440 pixels wide at scale 2 is
// 720 units, and 1440 pixels again here. Without a canvas the scale is 1.
ScreenRect WidgetRect::ScreenRectangle() const {
  const Canvas* c = canvas();
  const float s = c ? c->ScaleFactor() : 1.0f;
  const ScreenRect r = CanvasRect();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// ---- buttons and fields --------------------------------------------------------------------

std::optional<std::string> FieldCodec<CallBinding>::Decode(const Json& j, CallBinding& v, RefResolver& r) {
  // Returns an error text, or nullopt when the binding is good. Fields of `v` are filled in as the
  // checks go, so after an error it may be partly written.
  constexpr const char* kShape = "expected {\"target\": path, \"component\": type, \"call\": operation, \"arg\": value}";
  if (!j.is_object() || !j.contains("target") || !j.contains("component") || !j.contains("call") ||
      !j["component"].is_string() || !j["call"].is_string())
    return kShape;
  if (auto err = FieldCodec<Ref<Object>>::Decode(j["target"], v.target, r)) return "target: " + *err;
  v.component = j["component"].get<std::string>();
  v.call = j["call"].get<std::string>();
  v.arg = j.contains("arg") ? j["arg"] : Json();
  const TypeInfo* type = r.FindType(v.component);
  if (!type) return "unknown component type \"" + v.component + "\"";
  const CallInfo* call = type->Call(v.call);
  if (!call) return v.component + " has no operation \"" + v.call + "\"";
  bool argOk = false;
  // Float also takes a whole number such as 3, while Int refuses 3.0. For None, a missing "arg"
  // and an explicit null are the same.
  switch (call->arg) {
    case CallInfo::Arg::None: argOk = v.arg.is_null(); break;
    case CallInfo::Arg::Int: argOk = v.arg.is_number_integer(); break;
    case CallInfo::Arg::Float: argOk = v.arg.is_number(); break;
    case CallInfo::Arg::String: argOk = v.arg.is_string(); break;
  }
  if (!argOk) return v.component + "." + v.call + " takes " + (call->arg == CallInfo::Arg::None ? "no \"arg\"" : "an \"arg\" of another type");
  bool present = false;
  for (const auto& c : v.target->components())
    if (r.TypeName(typeid(*c)) == v.component) present = true;
  if (!present) return "target \"" + v.target->path() + "\" has no " + v.component;
  return std::nullopt;
}

// A null argument is left out, and Decode reads the missing key back as null.
Json FieldCodec<CallBinding>::Encode(const CallBinding& v) {
  Json j{{"target", FieldCodec<Ref<Object>>::Encode(v.target)}, {"component", v.component}, {"call", v.call}};
  if (!v.arg.is_null()) j["arg"] = v.arg;
  return j;
}

// The binding holds names and a Ref, not pointers to the component, so the type, operation and
// target are resolved anew on each call. False means nothing was invoked.
bool Invoke(Engine& engine, const CallBinding& binding) {
  Object* target = binding.target.get();
  const TypeInfo* type = engine.types().Find(binding.component);
  const CallInfo* call = type ? type->Call(binding.call) : nullptr;
  if (!target || !call) {
    log::Warning("click target ", binding.component, ".", binding.call, " is gone");
    return false;
  }
  for (const auto& c : target->components()) {
    if (c->destroyed() || engine.types().Of(*c) != type) continue;
    call->invoke(*c, binding.arg);
    // Stops at the first match. The call may have changed the component list, so the loop must not
    // go on.
    return true;
  }
  return false;
}

// Ids count up and are not handed out again after a removal, so an old id cannot remove a newer
// handler.
Button::HandlerId Button::AddClickHandler(std::function<void()> handler) {
  handlers_.push_back({nextId_, std::move(handler)});
  return nextId_++;
}

void Button::RemoveClickHandler(HandlerId id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void Button::RemoveAllClickHandlers() { handlers_.clear(); }

// Bindings from content run before handlers added in code, and the click ends as soon as one of
// them destroys the button. Because of the copies, a handler removed during the click still runs
// in it, and one added waits for the next. `interactable` is not checked here.
void Button::Click() {
  const Ref<Button> self(this);
  // Copies, so handlers may add or remove handlers, or destroy this button, while they run.
  const std::vector<CallBinding> bindings = onClick;
  const std::vector<Handler> handlers = handlers_;
  for (const auto& b : bindings) {
    Invoke(engine(), b);
    if (!self) return;
  }
  for (const auto& h : handlers) {
    h.fn();
    if (!self) return;
  }
}

// Steps from lead byte to lead byte, so the input must be well-formed UTF-8. A one-byte, a
// two-byte and a four-byte character are 7 bytes but 1 + 1 + 2 = 4 units.
size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;  // code points beyond the BMP take a surrogate pair
    i += bytes;
  }
  return units;
}

// Replaces the whole text rather than adding to it. A limit of 0 or less means no limit.
void InputField::Type(const std::string& typed) {
  if (characterLimit <= 0) {
    text = typed;
    return;
  }
  // Cut at a code point boundary once the limit in UTF-16 units is reached.
  size_t units = 0, i = 0;
  while (i < typed.size()) {
    const auto lead = static_cast<unsigned char>(typed[i]);
    const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t add = bytes == 4 ? 2 : 1;
    // A surrogate pair is taken whole or not at all: with a limit of 3, two four-byte characters
    // leave just the first, at 2 units. Nothing after the cut is considered, even if it would fit.
    if (units + add > static_cast<size_t>(characterLimit)) break;
    units += add;
    i += bytes;
  }
  text = typed.substr(0, i);
}

void InputField::OnFrame() {
  // Half a second on, half off, on the unscaled clock.
  const bool caret = focused && std::fmod(engine().clock().unscaledTime(), 1.0) < 0.5;
  Text* hint = placeholderLabel.get();
  // With a label of its own, the placeholder stays visible in a focused field until there is text.
  if (hint) hint->text = text.empty() ? placeholder : "";
  if (Text* label = textLabel.get()) {
    // When one label serves for both, the placeholder gives way on focus, so an empty focused
    // field shows the caret alone. The caret goes into the label and not into `text`.
    const bool showPlaceholder = !hint && text.empty() && !focused;
    label->text = showPlaceholder ? placeholder : text + (caret ? "|" : "");
  }
}

// ---- field tables --------------------------------------------------------------------------

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution,
          [](const Vec2& size) -> std::optional<std::string> {
            if (size.x > 0.0f && size.y > 0.0f) return std::nullopt;
            return "expected a width and height above 0";  // the canvas scale divides by them
          })
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("designScreen", &Canvas::designScreen,
             [](const Vec2& size) -> std::optional<std::string> {
               // A size with one zero side, such as 1080 by 0, is refused; 0 by 0 makes
               // ScaleFactor use the reference resolution directly.
               if ((size.x > 0.0f && size.y > 0.0f) || (size.x == 0.0f && size.y == 0.0f)) return std::nullopt;
               return "expected a width and height above 0, or 0 by 0 for none";
             })
      .Field("sortOrder", &Canvas::sortOrder);
}

void WidgetRect::Describe(TypeBuilder<WidgetRect>& t) {
  t.Field("anchorMin", &WidgetRect::anchorMin)
      .Field("anchorMax", &WidgetRect::anchorMax)
      .Field("pivot", &WidgetRect::pivot)
      .Field("anchoredPosition", &WidgetRect::anchoredPosition)
      .Field("sizeDelta", &WidgetRect::sizeDelta);
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("shadow", &Text::shadow);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Field("color", &Image::color)
      .Field("picture", &Image::picture)
      .Field("shape", &Image::shape)
      .Field("cornerRadius", &Image::cornerRadius)
      .Field("fillAmount", &Image::fillAmount);
}

void Button::Describe(TypeBuilder<Button>& t) {
  // Listing Click as an operation lets a binding on one button press another.
  t.Field("interactable", &Button::interactable)
      .Field("look", &Button::look)
      .Field("onClick", &Button::onClick)
      .Call("Click", &Button::Click);
}

void InputField::Describe(TypeBuilder<InputField>& t) {
  // characterLimit is applied in Type, not by this table.
  t.Field("text", &InputField::text)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("placeholder", &InputField::placeholder)
      .Field("textLabel", &InputField::textLabel)
      .Field("placeholderLabel", &InputField::placeholderLabel)
      .Field("onEndEdit", &InputField::onEndEdit);
}

// These strings are what a binding's "component" names, so renaming one breaks the content that
// uses it.
void RegisterWidgetTypes(ComponentTypes& types) {
  types.Register<Canvas>("Canvas");
  types.Register<WidgetRect>("WidgetRect");
  types.Register<Text>("Text");
  types.Register<Image>("Image");
  types.Register<Button>("Button");
  types.Register<InputField>("InputField");
}

}  // namespace flipstick
