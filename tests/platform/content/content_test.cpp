/*
 * Writes small scenes and templates as JSON, loads them through the engine and checks the
 * resulting objects or the reported errors. A test writes its files first, then starts the engine
 * and registers the component types, and only then loads, since the types must be known when
 * components are built. Error cases build into a throwaway scene to collect the errors, while the
 * others make the scene active and look objects up by path. The last test runs the same checks
 * over the shipped content.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/content/content_library.h"
#include "platform/scene/probe.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// A component with one field of each kind content can set.
class Everything : public Component {
 public:
  enum class Mode { Calm, Wild };
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string words;
  Vec3 offset{0};
  Vec4 tint{0};
  Mode mode = Mode::Calm;
  Ref<Object> target;
  // Holds a component, not an object: the path in the file names an object, and the loader picks
  // the Text on it.
  Ref<Text> label;
  std::vector<int> list;
  // Counts Poke calls, so a test can tell how often a button's binding ran.
  int calls = 0;
  void Poke() { ++calls; }
  // The strings are the keys that scene files use. `calls` is left out, so content cannot set it,
  // and Poke is listed as an operation that a button can name.
  static void Describe(TypeBuilder<Everything>& t) {
    t.Field("count", &Everything::count).Field("speed", &Everything::speed).Field("flag", &Everything::flag)
        .Field("words", &Everything::words).Field("offset", &Everything::offset).Field("tint", &Everything::tint)
        .Field("mode", &Everything::mode).Field("target", &Everything::target).Field("label", &Everything::label)
        .Field("list", &Everything::list).Call("Poke", &Everything::Poke);
  }
};

}  // namespace
}  // namespace flipstick::testing

// A template specialisation cannot be declared inside the unrelated testing namespace, so both
// namespaces are closed above and reopened below. The names are what files write for the mode, and
// their order is the one shown in the error "one of Calm, Wild".
template <> struct flipstick::EnumNames<flipstick::testing::Everything::Mode> {
  static constexpr std::array values{std::pair{flipstick::testing::Everything::Mode::Calm, "Calm"},
                                     std::pair{flipstick::testing::Everything::Mode::Wild, "Wild"}};
};

namespace flipstick::testing {
namespace {

class ContentTest : public EngineTest {
 protected:
  // Call this after the files are written. Registration follows StartEngine because the type table
  // belongs to the engine, so each newly started engine needs it again.
  void Start() {
    StartEngine();
    engine_->types().Register<Everything>("Everything");
    engine_->types().Register<Probe>("Probe");
  }
  // Loads a one-scene build with `objects` as the scene's object list.
  std::vector<ContentError> LoadObjects(const std::string& objects) {
    WriteBuildList({"S"});
    WriteScene("S", "{\"objects\": " + objects + "}");
    Start();
    // The scratch scene is never made active and goes away on return; only the errors leave this
    // function.
    Scene scratch(*engine_, "S", 0);
    std::vector<ContentError> errors;
    engine_->content().BuildScene("S", scratch, errors);
    return errors;
  }
};

TEST_F(ContentTest, EveryFieldKindLoadsAndReferencesResolveForwardAndBack) {
  WriteBuildList({"S"});
  WriteScene("S", R"({"objects": [
    {"name": "Holder", "components": [{"type": "Everything", "count": -3, "speed": 2.5, "flag": true,
      "words": "hi", "offset": [1, 2, 3], "tint": "#FF000080", "mode": "Wild",
      "target": "Later/Deep", "label": "Later/Deep", "list": [4, 5]}]},
    {"name": "Later", "position": [1, 0, 0], "rotation": [0, 0, 90], "children": [
      {"name": "Deep", "tag": "Goal", "active": false, "components": [{"type": "Text", "text": "x"}]}]}]})");
  Start();
  ASSERT_TRUE(engine_->LoadSceneNow("S"));
  // Holder comes before Later in the file, so its two references can be resolved only after the
  // whole scene has been built.
  auto* e = engine_->Find("Holder")->GetComponent<Everything>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->count, -3);
  EXPECT_FLOAT_EQ(e->speed, 2.5f);
  EXPECT_TRUE(e->flag);
  EXPECT_EQ(e->words, "hi");
  EXPECT_EQ(e->offset, Vec3(1, 2, 3));
  // The last two digits of #FF000080 are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(e->tint.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(e->mode, Everything::Mode::Wild);
  Object* deep = engine_->Find("Later/Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(e->target.get(), deep);
  // The same path, "Later/Deep", gives the object for one field and its Text component for the
  // other, by the type of the reference.
  EXPECT_EQ(e->label.get(), deep->GetComponent<Text>());
  EXPECT_EQ(e->list, (std::vector<int>{4, 5}));
  EXPECT_EQ(deep->tag(), "Goal");
  // Deep is inactive, yet both the lookup by path and the references reach it.
  EXPECT_FALSE(deep->activeInHierarchy());
  EXPECT_NEAR(engine_->Find("Later")->transform().eulerAngles().z, 90.0f, 1e-3f);
  // The same table reads fields back, enums by name, references as paths.
  const TypeInfo* type = engine_->types().Find("Everything");
  EXPECT_EQ(type->Field("mode")->encode(*e), "Wild");
  EXPECT_EQ(type->Field("target")->encode(*e), "Later/Deep");
}

TEST_F(ContentTest, ErrorsNameTheFilePointerAndWhatWasExpected) {
  struct Case { const char* objects; const char* pointer; const char* expected; };
  // The pointer names the exact spot in the file, and the last text is a part of the message.
  // 4294967296 is 2 to the power 32: a whole number, so it passes the check that stops 1.5 and
  // fails on range instead. For a button binding the pointer stops at onClick, without the entry's
  // index.
  const Case cases[] = {
      {R"([{"components": []}])", "/objects/0/name", "non-empty name"},
      {R"([{"name": "A", "colour": 1}])", "/objects/0/colour", "unknown key"},
      {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "/objects/0/components/0/type", "unknown component type \"Nope\""},
      {R"([{"name": "A", "components": [{"type": "Everything", "count": 1.5}]}])", "/objects/0/components/0/count", "whole number"},
      {R"([{"name": "A", "components": [{"type": "Everything", "count": 4294967296}]}])", "/objects/0/components/0/count", "32-bit"},
      {R"([{"name": "A", "components": [{"type": "Everything", "mode": "Angry"}]}])", "/objects/0/components/0/mode", "one of Calm, Wild"},
      {R"([{"name": "A", "components": [{"type": "Everything", "tint": "#GG0000"}]}])", "/objects/0/components/0/tint", "colour"},
      {R"([{"name": "A", "components": [{"type": "Everything", "target": "Missing"}]}])", "/objects/0/components/0/target", "nothing is at \"Missing\""},
      {R"([{"name": "A", "components": [{"type": "Everything", "label": "A"}]}])", "/objects/0/components/0/label", "with Text; \"A\" has none"},
      {R"([{"name": "A", "components": [{"type": "Everything", "speeed": 1}]}])", "/objects/0/components/0/speeed", "unknown field \"speeed\" of Everything"},
      {R"([{"name": "A", "position": [1, 2]}])", "/objects/0/position", "3 numbers"},
      {R"([{"name": "A", "children": [{"name": "B", "active": "yes"}]}])", "/objects/0/children/0/active", "true or false"},
      {R"([{"template": "Absent"}])", "/objects/0/template", "name of a template"},
      {R"([{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "A", "component": "Everything", "call": "Poke"}]}]}])",
       "/objects/0/components/0/onClick", "has no Everything"},
      {R"([{"name": "A", "components": [{"type": "Everything"}, {"type": "Button", "onClick": [{"target": "A", "component": "Everything", "call": "Pat"}]}]}])",
       "/objects/0/components/1/onClick", "no operation \"Pat\""},
  };
  for (const auto& c : cases) {
    const auto errors = LoadObjects(c.objects);
    ASSERT_FALSE(errors.empty()) << c.objects;
    bool found = false;
    // One matching error is enough, and others beside it are ignored. File and pointer must be
    // equal, while the message need only contain the expected words.
    for (const auto& e : errors)
      found |= e.file == "scenes/S.json" && e.pointer == c.pointer && e.message.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.objects << "\n  first error: " << errors.front().ToString();
  }
}

TEST_F(ContentTest, TemplatesInstantiateAtAPoseWithReferencesScopedToTheirRoot) {
  WriteBuildList({"S"});
  WriteScene("S", R"({"objects": [{"template": "Thing", "name": "Placed", "position": [0, 5, 0]}]})");
  WriteTemplate("Thing", R"({"name": "Thing", "components": [{"type": "Everything", "target": "Part", "label": "Part"}],
    "children": [{"name": "Part", "position": [1, 0, 0], "components": [{"type": "Text"}, {"type": "Probe"}]}]})");
  Start();
  ASSERT_TRUE(engine_->LoadSceneNow("S"));
  auto* placed = engine_->Find("Placed")->GetComponent<Everything>();
  // The scene gives the template's root another name and position; "Part" still resolves, because
  // it is looked up below that root and not in the whole scene.
  EXPECT_EQ(placed->target.get(), engine_->Find("Placed/Part"));
  Object* made = engine_->Instantiate("Thing", Vec3(10, 0, 0), FromEulerDegrees({0, 90, 0}));
  ASSERT_NE(made, nullptr);
  // By now there are two objects called Part. The new copy must refer to its own child and not to
  // Placed/Part.
  EXPECT_EQ(made->GetComponent<Everything>()->target.get(), &made->transform().Find("Part")->object());
  // The child's local offset turns with the root: +x becomes -z under a 90 degree yaw.
  const Vec3 p = made->transform().Find("Part")->position();
  // The child's (1, 0, 0) turns into (0, 0, -1), and adding the root's (10, 0, 0) gives (10, 0,
  // -1).
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.z, -1.0f, 1e-5f);
  // Components are created during Instantiate, after every field is set.
  EXPECT_TRUE(made->transform().Find("Part")->object().GetComponent<Probe>() != nullptr);
  // An unknown template name gives null.
  EXPECT_EQ(engine_->Instantiate("Absent", Vec3(0), kIdentityRotation), nullptr);
}

TEST_F(ContentTest, ATemplateThatContainsItselfIsAnErrorNotAHang) {
  // No scene is listed, so the error has to come from checking the template file by itself.
  // Expansion stops at a depth limit, which turns the endless nesting into a message.
  WriteBuildList({});
  WriteTemplate("Loop", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
  Start();
  const auto errors = engine_->CheckContent();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const ContentError& e) { return e.message.find("nested too deeply") != std::string::npos; }));
}

TEST_F(ContentTest, ButtonBindingsCallOperationsWithTheirArgument) {
  WriteBuildList({"S"});
  WriteScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Everything"},
    {"type": "Button", "onClick": [{"target": "A", "component": "Everything", "call": "Poke"}]}]}]})");
  Start();
  ASSERT_TRUE(engine_->LoadSceneNow("S"));
  Object* a = engine_->Find("A");
  int runtime = 0;
  auto* button = a->GetComponent<Button>();
  const auto id = button->AddClickHandler([&] { ++runtime; });
  // This click runs the binding from the file and the handler added in code. The second click,
  // after the removal, runs the binding alone, which makes 2 calls against 1.
  button->Click();
  button->RemoveClickHandler(id);
  button->Click();
  EXPECT_EQ(a->GetComponent<Everything>()->calls, 2);
  EXPECT_EQ(runtime, 1);
}

// A variant scene keeps only what differs from its base: objects merged by name level by level,
// components by type, parts shared by several scenes merged in order, objects removed by name.
TEST_F(ContentTest, AScenePlaysItsBaseWithItsPartsAndItsOwnObjectsMergedIn) {
  WriteBuildList({"Base", "Variant"});
  WriteScene("Base", R"({"environment": {"fogStart": 30, "fogEnd": 120}, "objects": [
    {"name": "Manager", "components": [{"type": "Everything", "count": 1, "speed": 2, "words": "base"}]},
    {"name": "Canvas", "children": [{"name": "Hud", "position": [1, 1, 1]}, {"name": "Tutorial"}]},
    {"name": "Offline"}]})");
  // The part lies under scenes/parts and is not in the build list; the variant refers to it as
  // "parts/Shared".
  content_.Write("scenes/parts/Shared.json", R"({"objects": [
    {"name": "Manager", "components": [{"type": "Everything", "words": "part", "flag": true}, {"type": "Probe"}]},
    {"name": "Canvas", "children": [{"name": "Search", "components": [{"type": "Everything", "target": "Manager"}]}]}]})");
  WriteScene("Variant", R"({"extends": ["Base", "parts/Shared"], "environment": {"fogEnd": 80}, "objects": [
    {"name": "Manager", "components": [{"type": "Everything", "speed": 5}]},
    {"name": "Canvas", "children": [{"name": "Hud", "active": false}, {"name": "Tutorial", "remove": true},
                                    {"name": "Banner", "before": "Hud"}]},
    {"name": "Offline", "remove": true},
    {"name": "Extra"}]})");
  Start();
  EXPECT_TRUE(engine_->CheckContent().empty());
  ASSERT_TRUE(engine_->LoadSceneNow("Variant"));
  const Everything* manager = engine_->Find("Manager")->GetComponent<Everything>();
  // Manager is merged field by field: count 1 comes from the base, speed 5 from the variant over
  // the base's 2, and words and flag from the part. Probe exists only in the part and is added
  // beside Everything.
  EXPECT_EQ(manager->count, 1);
  EXPECT_EQ(manager->speed, 5.0f);
  EXPECT_EQ(manager->words, "part");
  EXPECT_TRUE(manager->flag);
  EXPECT_NE(engine_->Find("Manager")->GetComponent<Probe>(), nullptr);
  // The part refers to Manager by name, and the reference must lead to the merged object in the
  // final scene.
  EXPECT_EQ(engine_->Find("Canvas/Search")->GetComponent<Everything>()->target.get(), engine_->Find("Manager"));
  EXPECT_FALSE(engine_->Find("Canvas/Hud")->activeSelf());
  // The variant only sets Hud inactive, so the position from the base must remain.
  EXPECT_EQ(engine_->Find("Canvas/Hud")->transform().localPosition(), Vec3(1, 1, 1));
  EXPECT_EQ(engine_->Find("Canvas/Tutorial"), nullptr);
  // Drawn in order: the banner under the HUD, the part's search panel over it.
  std::vector<std::string> order;
  for (Transform* child : engine_->Find("Canvas")->transform().children()) order.push_back(child->object().name());
  // The base gives Hud and Tutorial, and the part appends Search. The variant then removes
  // Tutorial and puts Banner before Hud.
  EXPECT_EQ(order, (std::vector<std::string>{"Banner", "Hud", "Search"}));
  EXPECT_EQ(engine_->Find("Offline"), nullptr);
  EXPECT_NE(engine_->Find("Extra"), nullptr);
  // The environment is merged by key as well: fogStart 30 is kept from the base, and fogEnd 80
  // replaces 120.
  EXPECT_EQ(engine_->activeScene().environment().value("fogStart", 0), 30);
  EXPECT_EQ(engine_->activeScene().environment().value("fogEnd", 0), 80);
  // The base is untouched by its variant.
  ASSERT_TRUE(engine_->LoadSceneNow("Base"));
  EXPECT_EQ(engine_->Find("Manager")->GetComponent<Everything>()->words, "base");
  EXPECT_NE(engine_->Find("Canvas/Tutorial"), nullptr);
}

TEST_F(ContentTest, ABadExtensionIsAnErrorOfItsOwnFileNotAHang) {
  struct Case { const char* scene; const char* pointer; const char* expected; };
  // The first scene extends itself and must end at a depth limit. The Base used by the others
  // holds a single object, A, so "Gone" and "Z" name nothing there.
  const Case cases[] = {
      {R"({"extends": "S", "objects": []})", "/extends", "too deeply"},
      {R"({"extends": "Absent", "objects": []})", "/extends", "\"Absent\" does not"},
      {R"({"extends": "../Base", "objects": []})", "/extends", "name of a scene"},
      {R"({"extends": [], "objects": []})", "/extends", "name of a scene"},
      {R"({"extends": "Base", "objects": [{"name": "Gone", "remove": true}]})", "/objects/0/name", "object of the base scene to remove"},
      {R"({"extends": "Base", "objects": [{"name": "A", "remove": true, "active": false}]})", "/objects/0/remove", "beside the name alone"},
      {R"({"extends": "Base", "objects": [{"components": []}]})", "/objects/0", "object with a name"},
      {R"({"extends": "Base", "objects": [{"name": "B", "before": "Z"}]})", "/objects/0/before", "same level of the base"},
      {R"({"extends": "Base", "objects": [{"name": "A", "before": "A"}]})", "/objects/0/before", "added object only"},
      {R"({"extends": "Base", "objects": [{"name": "A", "components": [{"count": 2}]}]})", "/objects/0/components/0", "a component"},
      {R"({"extends": "Base", "objects": [{"name": "A", "components": [{"type": "Everything", "count": 1.5}]}]})",
       "/objects/0/components/0/count", "whole number"},
  };
  for (const auto& c : cases) {
    // The files are rewritten and the engine started afresh for each case, so nothing read for one
    // case carries over to the next.
    WriteBuildList({"Base", "S"});
    WriteScene("Base", R"({"objects": [{"name": "A"}]})");
    WriteScene("S", c.scene);
    Start();
    Scene scratch(*engine_, "S", 1);
    std::vector<ContentError> errors;
    // An extension error must make the build fail, and it must be reported against S.json, the
    // file that extends, and not against the base.
    EXPECT_FALSE(engine_->content().BuildScene("S", scratch, errors)) << c.scene;
    bool found = false;
    for (const auto& e : errors)
      found |= e.file == "scenes/S.json" && e.pointer == c.pointer && e.message.find(c.expected) != std::string::npos;
    // The check above does not stop the test, so the list may be empty here; hence "none" instead
    // of a call to front().
    EXPECT_TRUE(found) << c.scene << "\n  first error: " << (errors.empty() ? "none" : errors.front().ToString());
  }
}

TEST(ShippedContent, EveryFileChecksClean) {
  Engine engine(EngineConfig{ShippedContentDir(), Vec2(1080, 2340), nullptr});
  // Without the registered types, components in the shipped scenes would be reported as unknown.
  RegisterAllTypesForTests(engine.types());
  // Each error becomes a failure of its own, so a single run lists them all.
  for (const auto& e : engine.CheckContent()) ADD_FAILURE() << e.ToString();
  EXPECT_EQ(engine.content().BuildIndex("Splash"), 0);
}

}  // namespace
}  // namespace flipstick::testing
