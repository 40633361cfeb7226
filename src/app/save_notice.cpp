/*
 * Shows a badge while the preferences store has changes it could not save. The constructor builds
 * a canvas, a badge and its label once, hidden, in the engine's persistent scene, and LateFrame
 * then only switches the root on or off from the store's state.
 */
#include "app/save_notice.h"

#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {
namespace {

constexpr int kSortOrder = 900;  // over the game's interface, under a full-screen advert
constexpr Vec4 kBackground{0.55f, 0.08f, 0.08f, 0.85f};

}  // namespace

// The engine owns the system from here on; the returned reference does not.
SaveNotice& SaveNotice::Install(Engine& engine) {
  return *engine.AddSystem(std::make_unique<SaveNotice>(engine));
}

SaveNotice::SaveNotice(Engine& engine) : engine_(engine) {
  Scene& scene = engine_.persistentScene();
  Object& root = scene.CreateObject(kObjectName);
  root.AddComponent<Canvas>()->sortOrder = kSortOrder;
  root.AddComponent<WidgetRect>();

  Object& badge = scene.CreateObject("Badge", &root.transform());
  WidgetRect* rect = badge.AddComponent<WidgetRect>();
  // Anchors and pivot share the top centre, so the offset below leaves a gap of 24 units between
  // the screen's top edge and the badge.
  rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1.0f};
  rect->anchoredPosition = {0.0f, -24.0f};
  rect->sizeDelta = {520.0f, 64.0f};
  Image* image = badge.AddComponent<Image>();
  image->color = kBackground;
  image->shape = ImageShape::RoundedRectangle;

  Object& label = scene.CreateObject("Label", &badge.transform());
  WidgetRect* labelRect = label.AddComponent<WidgetRect>();
  labelRect->anchorMin = {0.0f, 0.0f};
  labelRect->anchorMax = {1.0f, 1.0f};
  // With the anchors stretched over the badge, a zero size difference makes the label exactly as
  // large as its parent.
  labelRect->sizeDelta = {0.0f, 0.0f};
  Text* text = label.AddComponent<Text>();
  text->text = kText;
  text->fontSize = 36.0f;

  root.SetActive(false);
  notice_ = &root;
}

void SaveNotice::LateFrame() {
  Preferences& prefs = engine_.prefs();
  // Polls first, so that a retry that lands in this frame hides the notice in the same frame.
  prefs.Poll();
  Object* notice = notice_.get();
  // The two flags should be opposites. Equal flags mean the notice is up though all is saved, or
  // hidden though something waits, so SetActive runs only on a change.
  if (notice && notice->activeSelf() == prefs.saved()) notice->SetActive(!prefs.saved());
}

}  // namespace flipstick
