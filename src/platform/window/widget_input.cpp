#include "platform/window/widget_input.h"

#include <algorithm>

#include "platform/scene/engine.h"

namespace flipstick {

WidgetInput& WidgetInput::Install(Engine& engine) { return *engine.AddSystem(std::make_unique<WidgetInput>(engine)); }

namespace {

// Canvases in draw order (sort order, then scene order), each tree depth first: the order the
// renderer draws, so the last hit is the one on top.
template <class Fn> void ForEachCanvasTree(Engine& engine, Fn&& fn) {
  Canvas* canvases[16];
  int n = 0;
  for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
    scene->ForEachObject([&](Object& o) {
      // Only a root is a screen's canvas: the component lookup is left for those.
      if (n < 16 && o.activeInHierarchy() && !o.transform().parent())
        if (Canvas* c = o.GetComponent<Canvas>(); c && c->enabled()) canvases[n++] = c;
    });
  // A stable insertion sort: std::stable_sort takes a heap buffer at every press.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && canvases[j]->sortOrder < canvases[j - 1]->sortOrder; --j) std::swap(canvases[j], canvases[j - 1]);
  for (int i = 0; i < n; ++i) fn(canvases[i]->object());
}

template <class Fn> void VisitTree(Object& o, Fn&& fn) {
  if (!o.activeInHierarchy()) return;
  fn(o);
  for (Transform* child : o.transform().children()) VisitTree(child->object(), fn);
}

}  // namespace

template <class T> T* WidgetInput::TopmostAt(Vec2 point) const {
  T* hit = nullptr;
  bool blocked = false;
  ForEachCanvasTree(engine_, [&](Object& root) {
    VisitTree(root, [&](Object& o) {
      const WidgetRect* rect = o.GetComponent<WidgetRect>();
      if (!rect || !rect->ScreenRectangle().Contains(point)) return;
      // A visible image drawn above the widget (a panel over a button), other than the widget's
      // own parts, takes the press.
      T* t = o.GetComponent<T>();
      const Image* image = o.GetComponent<Image>();
      if (t && t->enabled()) {
        hit = t;
        blocked = false;
      } else if (hit && image && image->enabled() && image->color.a > 0.01f &&
                 !o.transform().IsChildOf(hit->transform())) {
        blocked = true;
      }
    });
  });
  return blocked ? nullptr : hit;
}

void WidgetInput::DeliverEvents() {
  // The device's pointer: widgets answer also while an overlay has captured the game's input,
  // which is how the overlay's own buttons work.
  const PointerState& in = engine_.input().device();
  const Vec2 at = in.position;
  if (in.wentDown) {
    Button* b = TopmostAt<Button>(at);
    pressed_ = b && b->interactable ? b : nullptr;
    if (Button* p = pressed_.get()) p->set_pressed(true);
    InputField* field = TopmostAt<InputField>(at);
    // Before any component's frame, so no swipe or throw starts under the control.
    if (pressed_ || field) engine_.input().ClaimGesture();
    if (field != focused_.get()) {
      if (focused_) EndEdit();
      Focus(field);
    }
  }
  Button* p = pressed_.get();
  if (p) {
    // The pressed look follows the finger leaving and re-entering the button.
    const bool inside = p->object().activeInHierarchy() && p->GetComponent<WidgetRect>() &&
                        p->GetComponent<WidgetRect>()->ScreenRectangle().Contains(at);
    p->set_pressed(inside && in.held && p->interactable);
    if (in.released) {
      pressed_ = nullptr;
      p->set_pressed(false);
      if (inside && p->interactable && p->isActiveAndEnabled()) p->Click();
    }
  }
}

void WidgetInput::SceneUnloading(Scene&) {
  pressed_ = nullptr;
  focused_ = nullptr;
}

ScreenRect WidgetInput::focusedRect() const {
  const InputField* f = focused_.get();
  const WidgetRect* r = f ? f->GetComponent<WidgetRect>() : nullptr;
  return r ? r->ScreenRectangle() : ScreenRect{};
}

void WidgetInput::Focus(InputField* field) {
  if (InputField* old = focused_.get()) old->focused = false;
  focused_ = field;
  if (field) field->focused = true;
}

void WidgetInput::TypeText(const std::string& utf8) {
  if (InputField* f = focused_.get()) f->Type(f->text + utf8);
}

void WidgetInput::Backspace() {
  InputField* f = focused_.get();
  if (!f || f->text.empty()) return;
  size_t end = f->text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(f->text[end]) & 0xC0) == 0x80) --end;
  f->text.erase(end);
}

void WidgetInput::EndEdit() {
  InputField* f = focused_.get();
  focused_ = nullptr;
  if (!f) return;
  f->focused = false;
  const Ref<InputField> self(f);
  const std::vector<CallBinding> bindings = f->onEndEdit;
  for (const auto& b : bindings) {
    Invoke(engine_, b);
    if (!self) return;
  }
}

}  // namespace flipstick
