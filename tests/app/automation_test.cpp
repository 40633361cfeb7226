/*
 * Sends one-line JSON requests to an AutomationDriver over a small scene, then checks both the
 * reply and what happened in the engine. The fixture writes the scene, starts the engine,
 * registers PointerProbe and loads the scene before it creates the driver. Ask hands a line
 * straight to Handle, so no transport is involved. Input requests are checked through
 * PointerProbe, which logs what a component sees during its frames.
 */
#include <gtest/gtest.h>

#include "app/automation.h"
#include "platform/scene/probe.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

// Logs only presses, releases and the back key, with x cut to a whole number. Moves between a
// press and a release leave no entry.
class PointerProbe : public Component {
 public:
  std::vector<std::string> seen;
  void OnFrame() override {
    Input& in = engine().input();
    // The press is tested before the release, so if both fall in one frame they are still logged
    // in that order.
    if (in.PointerWentDown()) seen.push_back("down " + std::to_string(int(in.PointerPosition().x)));
    if (in.PointerReleased()) seen.push_back("up " + std::to_string(int(in.PointerPosition().x)));
    if (in.BackPressed()) seen.push_back("back");
  }
  // Nothing can be set from scene data; the tests read seen directly.
  static void Describe(TypeBuilder<PointerProbe>&) {}
};

class AutomationTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"UI"});
    // The objects serve particular cases: Hidden is inactive, Name is active but not a button and
    // holds at most five characters, and Probe carries the tag that the objects request looks for.
    WriteScene("UI", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
        {"name": "Go", "components": [{"type": "WidgetRect"}, {"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Label", "components": [{"type": "WidgetRect"}, {"type": "Text", "text": "GO"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "WidgetRect"}, {"type": "Button"}]},
        {"name": "Name", "components": [{"type": "WidgetRect"}, {"type": "InputField", "characterLimit": 5}]}]},
      {"name": "Probe", "tag": "Player", "components": [{"type": "PointerProbe"}]}]})");
    StartEngine();
    // Must come before the load, because the scene names this type and it is known only to this
    // test.
    engine_->types().Register<PointerProbe>("PointerProbe");
    ASSERT_TRUE(engine_->LoadSceneNow("UI"));
    driver_ = std::make_unique<AutomationDriver>(*engine_, 1.0f / 60.0f, nullptr);
  }
  Json Ask(const std::string& line) { return driver_->Handle(line); }
  std::unique_ptr<AutomationDriver> driver_;
};

TEST_F(AutomationTest, BadRequestsGetAnErrorAndChangeNothing) {
  struct Case { const char* line; const char* error; };
  // Each error is a fragment to be found somewhere in the message, so the wording around it can
  // change without breaking the test.
  const Case cases[] = {
      {"not json", "malformed"},
      {"[1, 2]", "expected a JSON object"},
      {R"({"frames": 3})", "missing \"op\""},
      {R"({"op": "fly"})", "unknown op \"fly\""},
      {R"({"op": "step", "frames": -1})", "\"frames\""},
      {R"({"op": "step", "frames": "two"})", "\"frames\""},
      {R"({"op": "load", "scene": "Nowhere"})", "not in the build list"},
      {R"({"op": "click", "path": "Canvas/Hidden"})", "not active"},
      {R"({"op": "click", "path": "Canvas/Name"})", "not a button"},
      {R"({"op": "click", "path": "Nope"})", "no object"},
      {R"({"op": "get", "path": "Canvas/Go", "component": "Button", "field": "colour"})", "no field \"colour\""},
      {R"({"op": "get", "path": "Canvas/Go", "component": "Text", "field": "text"})", "has no Text"},
      {R"({"op": "set_pref", "key": "k", "type": "int", "value": 1.5})", "32-bit whole number"},
      {R"({"op": "set_pref", "key": "k", "type": "bool", "value": true})", "\"type\""},
      {R"({"op": "clock", "local": "25:00:00"})", "HH:MM:SS"},
      {R"({"op": "pointer", "phase": "hover", "x": 1, "y": 2})", "\"phase\""},
      {R"({"op": "screenshot", "path": "x.png"})", "headless"},
      {R"({"op": "objects"})", "\"tag\""},
  };
  for (const auto& c : cases) {
    const Json reply = Ask(c.line);
    EXPECT_EQ(reply["ok"], false) << c.line;
    // The empty default turns a reply without an error text into a failed expectation that prints
    // the whole reply.
    EXPECT_NE(reply.value("error", "").find(c.error), std::string::npos) << c.line << " -> " << reply.dump();
  }
  // Checked once after all the requests: the bad steps ran no frame, the bad set_pref requests
  // stored nothing (1.5 is refused, not rounded), and the failed load left the UI scene in place.
  EXPECT_EQ(engine_->clock().frameCount(), 0);
  EXPECT_TRUE(engine_->prefs().All().empty());
  EXPECT_EQ(Ask(R"({"op": "scene"})")["name"], "UI");
}

TEST_F(AutomationTest, SwipeDeliversDownMovesAndUpOverItsFrames) {
  const Json reply = Ask(R"({"op": "swipe", "from": [100, 200], "to": [400, 800], "frames": 4})");
  EXPECT_EQ(reply["ok"], true);
  // The engine has run no frames before this, so the frame number equals the four frames of the
  // swipe.
  EXPECT_EQ(reply["frame"], 4);
  auto* probe = engine_->Find("Probe")->GetComponent<PointerProbe>();
  // The press carries the x of the start and the release that of the end. The points between are
  // not checked, nor is y.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"down 100", "up 400"}));
  Ask(R"({"op": "key", "key": "back"})");
  // The probe polls input in OnFrame, so the key shows up only once a frame has run.
  Ask(R"({"op": "step"})");
  EXPECT_EQ(probe->seen.back(), "back");
}

TEST_F(AutomationTest, ReadsWidgetsObjectsFieldsAndPrefs) {
  int clicks = 0;
  // Counting through a real handler shows that the click reached the button, which an ok reply
  // alone would not.
  engine_->Find("Canvas/Go")->GetComponent<Button>()->AddClickHandler([&] { ++clicks; });
  EXPECT_EQ(Ask(R"({"op": "click", "path": "Canvas/Go"})")["ok"], true);
  EXPECT_EQ(clicks, 1);
  // Seven characters go in and five come back, because the field's characterLimit applies to typed
  // text too.
  EXPECT_EQ(Ask(R"({"op": "type", "path": "Canvas/Name", "text": "ABCDEFG"})")["text"], "ABCDE");

  const Json ui = Ask(R"({"op": "ui"})");
  bool button = false, hidden = false;
  // The widget is searched for by path and kind, so the test does not depend on the order of the
  // list.
  for (const auto& w : ui["widgets"]) {
    if (w["path"] == "Canvas/Go" && w["kind"] == "button") {
      button = true;
      // The text belongs to the child Label, so a button is reported with the caption found below
      // it.
      EXPECT_EQ(w["text"], "GO");
      EXPECT_EQ(w["interactable"], true);
      EXPECT_EQ(w["rect"].size(), 4u);
    }
    // Accumulates over the whole list, so one match anywhere is enough to fail the check after the
    // loop.
    hidden |= w["path"] == "Canvas/Hidden";
  }
  EXPECT_TRUE(button);
  EXPECT_FALSE(hidden);  // inactive widgets are not listed

  const Json objects = Ask(R"({"op": "objects", "tag": "Player"})");
  ASSERT_EQ(objects["objects"].size(), 1u);
  EXPECT_EQ(objects["objects"][0]["path"], "Probe");
  // The same object is found by component type this time, without its tag.
  EXPECT_EQ(Ask(R"({"op": "objects", "component": "PointerProbe"})")["objects"].size(), 1u);

  EXPECT_EQ(Ask(R"({"op": "get", "path": "Canvas/Name", "component": "InputField", "field": "characterLimit"})")["value"], 5);
  EXPECT_EQ(Ask(R"({"op": "set_pref", "key": "Coin", "type": "int", "value": 42})")["ok"], true);
  EXPECT_EQ(Ask(R"({"op": "set_pref", "key": "NamePlayer", "type": "string", "value": "ANNA"})")["ok"], true);
  const Json prefs = Ask(R"({"op": "prefs"})")["prefs"];
  // Compares the whole entry, so the stored type has to survive as well as the number.
  EXPECT_EQ(prefs["Coin"], (Json{{"type", "int"}, {"value", 42}}));
  EXPECT_EQ(prefs["NamePlayer"]["value"], "ANNA");

  EXPECT_EQ(Ask(R"({"op": "clock", "local": "23:59:30"})")["ok"], true);
  // 23:59:30 is second 86370 of the day. No frame runs between the request and this check, so an
  // exact comparison holds.
  EXPECT_EQ(engine_->clock().localTime().SecondsOfDay(), 23 * 3600 + 59 * 60 + 30);
}

}  // namespace
}  // namespace flipstick::testing
