/*
 * Turns JSON request lines into engine calls and JSON replies. The constructor fills a table of
 * operations by name; Run reads the lines and hands each to Handle, which finds the operation,
 * calls it and merges its result into a reply marked "ok". An operation refuses a request by
 * throwing RequestError, which Handle turns into an error reply. Pointer and key requests only
 * queue input and need a later step, while swipe runs its own frames.
 */
#include "app/automation.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <regex>
#include <stdexcept>

#include "platform/content/component_types.h"
#include "platform/content/content_library.h"
#include "platform/log/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/preferences/preferences.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

namespace {

using Json = nlohmann::json;

// A request that cannot be served; its text becomes the error reply.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The result points into the request, so it lives only as long as that does; Handle keeps the
// request until the operation returns. The test is needed because operator[] on a const JSON
// object must not be given a missing key.
const Json& Need(const Json& request, const char* key) {
  if (!request.contains(key)) throw RequestError(std::string("missing \"") + key + "\"");
  return request[key];
}
std::string NeedString(const Json& request, const char* key) {
  const Json& v = Need(request, key);
  if (!v.is_string()) throw RequestError(std::string("\"") + key + "\" must be a string");
  return v.get<std::string>();
}
// Beyond float's range a coordinate or time would turn into infinity, then NaN in the physics.
bool FitsFloat(const Json& v) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // Compared as double, before any narrowing: 1e39 is finite here but above FLT_MAX, about 3.4e38,
  // so it is refused.
  return std::isfinite(d) && std::fabs(d) <= FLT_MAX;
}
float NeedNumber(const Json& request, const char* key) {
  const Json& v = Need(request, key);
  if (!FitsFloat(v)) throw RequestError(std::string("\"") + key + "\" must be a finite number within float range");
  return v.get<float>();
}
// Pointer positions in pixels: a drag may leave the screen, but not by more than this, so that
// no difference or sum of positions in the game's swipe arithmetic can overflow.
constexpr double kMaxPointerPixels = 1.0e6;
bool FitsPointer(const Json& v) { return FitsFloat(v) && std::fabs(v.get<double>()) <= kMaxPointerPixels; }
float NeedCoordinate(const Json& request, const char* key) {
  const Json& v = Need(request, key);
  if (!FitsPointer(v)) throw RequestError(std::string("\"") + key + "\" must be a finite number of pixels, at most 1000000 off the screen");
  return v.get<float>();
}
Vec2 NeedPoint(const Json& request, const char* key) {
  const Json& v = Need(request, key);
  // The array and size tests come first, so v[0] and v[1] exist when they are read.
  if (!v.is_array() || v.size() != 2 || !FitsPointer(v[0]) || !FitsPointer(v[1]))
    throw RequestError(std::string("\"") + key + "\" must be [x, y], finite numbers of pixels at most 1000000 off the screen");
  return {v[0].get<float>(), v[1].get<float>()};
}
Json Vec3Json(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Makes no test of whether the object is active; click and type do that themselves.
Object& NeedObject(Engine& engine, const Json& request) {
  const std::string path = NeedString(request, "path");
  Object* o = engine.Find(path);
  if (!o) throw RequestError("no object at \"" + path + "\"");
  return *o;
}

Json SceneInfo(Engine& engine) {
  return {{"name", engine.activeScene().name()},
          {"build_index", engine.activeScene().buildIndex()},
          {"time_scale", engine.clock().timeScale()},
          {"frame", engine.clock().frameCount()}};
}

// These are the names set_pref accepts, so a type reported by prefs can be sent back unchanged.
std::string PrefTypeName(PrefType t) {
  switch (t) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
  }
  return "?";
}

// Appends one entry per live, enabled text, image, button or input field on active objects, the
// active scene first and the persistent one after it. An object with two such components gives two
// entries with the same path.
void ReportWidgets(Engine& engine, Json& out) {
  for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()}) {
    scene->ForEachObject([&](Object& o) {
      if (!o.activeInHierarchy()) return;
      const WidgetRect* rect = o.GetComponent<WidgetRect>();
      auto entry = [&](const char* kind) {
        Json w{{"path", o.path()}, {"kind", kind}};
        // Without a WidgetRect the entry has no "rect" key at all, so a reader must test for it.
        if (rect) {
          const ScreenRect r = rect->ScreenRectangle();
          w["rect"] = Json::array({r.x, r.y, r.width, r.height});
        }
        return w;
      };
      for (const auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* t = dynamic_cast<Text*>(c.get())) {
          Json w = entry("text");
          w["text"] = t->text;
          w["alpha"] = t->color.a;
          out.push_back(std::move(w));
        } else if (auto* i = dynamic_cast<Image*>(c.get())) {
          Json w = entry("image");
          w["alpha"] = i->color.a;
          w["picture"] = i->picture;
          out.push_back(std::move(w));
        } else if (auto* b = dynamic_cast<Button*>(c.get())) {
          Json w = entry("button");
          w["interactable"] = b->interactable;
          w["looks_disabled"] = b->looksDisabled();
          const Text* label = o.GetComponentInChildren<Text>();
          w["text"] = label ? label->text : "";
          out.push_back(std::move(w));
        } else if (auto* f = dynamic_cast<InputField*>(c.get())) {
          Json w = entry("input");
          w["text"] = f->text;
          w["interactable"] = true;
          out.push_back(std::move(w));
        }
      }
    });
  }
}

}  // namespace

// Each operation captures this, so the driver must stay where it was built: the operations of a
// copy would still act on the driver it was copied from. The engine is held by reference and must
// outlive the driver. The screenshot function may be empty.
AutomationDriver::AutomationDriver(Engine& engine, float frameTime, ScreenshotFn screenshot)
    : engine_(engine), frameTime_(frameTime), screenshot_(std::move(screenshot)) {
  ops_["load"] = [this](const Json& r) {
    const std::string name = NeedString(r, "scene");
    // Tested before loading, so that an unknown name and a scene with broken content give
    // different errors.
    if (engine_.content().BuildIndex(name) < 0) throw RequestError("scene \"" + name + "\" is not in the build list");
    if (!engine_.LoadSceneNow(name)) throw RequestError("scene \"" + name + "\" has content errors (see the log)");
    return SceneInfo(engine_);
  };
  ops_["scene"] = [this](const Json&) { return SceneInfo(engine_); };
  ops_["step"] = [this](const Json& r) {
    int frames = 1;
    if (r.contains("frames")) {
      // The range is tested as long long, before the narrowing to int: 4294967297 would otherwise
      // become 1 and be accepted. Zero is allowed; it runs nothing and reports the current frame.
      if (!r["frames"].is_number_integer() || r["frames"].get<long long>() < 0 || r["frames"].get<long long>() > 1000000)
        throw RequestError("\"frames\" must be a whole number from 0 to 1000000");
      frames = r["frames"].get<int>();
    }
    float dt = frameTime_;
    if (r.contains("dt")) {
      dt = NeedNumber(r, "dt");
      // A tiny value such as 1e-60 passes NeedNumber but becomes 0 as a float, and is refused
      // here.
      if (!(dt > 0.0f) || dt > 1.0f) throw RequestError("\"dt\" must be above 0 and at most 1 second");
    }
    Step(frames, dt);
    // Read after stepping: if the engine asks to quit on the way, fewer frames than requested have
    // run.
    return Json{{"frame", engine_.clock().frameCount()}, {"scene", engine_.activeScene().name()}};
  };
  ops_["pointer"] = [this](const Json& r) {
    const std::string phase = NeedString(r, "phase");
    const Vec2 at{NeedCoordinate(r, "x"), NeedCoordinate(r, "y")};
    PointerPhase p;
    if (phase == "down") p = PointerPhase::Down;
    else if (phase == "move") p = PointerPhase::Move;
    else if (phase == "up") p = PointerPhase::Up;
    else throw RequestError("\"phase\" must be \"down\", \"move\" or \"up\"");
    // Reached only when the phase and both coordinates have passed, so a refused request queues
    // nothing.
    engine_.input().QueuePointer(p, at);
    return Json::object();
  };
  ops_["swipe"] = [this](const Json& r) {
    const Vec2 from = NeedPoint(r, "from"), to = NeedPoint(r, "to");
    int frames = 10;
    if (r.contains("frames")) {
      // Two is the least: with one frame the loop below would not run, and the press would never
      // be released.
      if (!r["frames"].is_number_integer() || r["frames"].get<long long>() < 2 || r["frames"].get<long long>() > 10000)
        throw RequestError("\"frames\" must be a whole number from 2 to 10000");
      frames = r["frames"].get<int>();
    }
    // Press in the first frame, straight moves, release at `to` in the last.
    engine_.input().QueuePointer(PointerPhase::Down, from);
    Step(1, frameTime_);
    for (int k = 1; k < frames; ++k) {
      // t ends at exactly 1. With 4 frames, the press takes the first and the moves follow at 1/3,
      // 2/3 and 1 of the way.
      const float t = static_cast<float>(k) / static_cast<float>(frames - 1);
      engine_.input().QueuePointer(PointerPhase::Move, from + (to - from) * t);
      // Queued in the same frame as the last move and after it. It uses `to` itself, as the
      // interpolated position can differ from it by rounding.
      if (k == frames - 1) engine_.input().QueuePointer(PointerPhase::Up, to);
      Step(1, frameTime_);
    }
    return Json{{"frame", engine_.clock().frameCount()}, {"scene", engine_.activeScene().name()}};
  };
  ops_["key"] = [this](const Json& r) {
    const std::string key = NeedString(r, "key");
    if (key != "back") throw RequestError("\"key\" must be \"back\"");
    engine_.input().QueueBack();
    return Json::object();
  };
  ops_["click"] = [this](const Json& r) {
    Object& o = NeedObject(engine_, r);
    Button* b = o.GetComponent<Button>();
    if (!b) throw RequestError("\"" + o.path() + "\" is not a button");
    if (!o.activeInHierarchy()) throw RequestError("button \"" + o.path() + "\" is not active");
    if (!b->interactable || !b->enabled()) throw RequestError("button \"" + o.path() + "\" is not interactable");
    // Calls the button directly instead of queueing a pointer, so its place on screen and whatever
    // covers it play no part.
    b->Click();
    return Json::object();
  };
  ops_["type"] = [this](const Json& r) {
    Object& o = NeedObject(engine_, r);
    InputField* f = o.GetComponent<InputField>();
    if (!f) throw RequestError("\"" + o.path() + "\" is not an input field");
    if (!o.activeInHierarchy()) throw RequestError("input field \"" + o.path() + "\" is not active");
    f->Type(NeedString(r, "text"));
    // Read back after typing, so the reply shows what the field now holds rather than what was
    // sent.
    return Json{{"text", f->text}};
  };
  ops_["ui"] = [this](const Json&) {
    Json widgets = Json::array();
    ReportWidgets(engine_, widgets);
    return Json{{"widgets", std::move(widgets)}};
  };
  ops_["project"] = [this](const Json& r) {
    // World points to screen pixels through the main camera: where a 3D thing shows on screen.
    const Json& points = Need(r, "points");
    if (!points.is_array() || points.size() > 1000) throw RequestError("\"points\" must be a list of at most 1000 [x, y, z]");
    const Camera* camera = Camera::main(engine_);
    if (!camera) throw RequestError("the scene has no camera");
    Json out = Json::array();
    // Results keep the order of the points. One bad point refuses the whole request, and those
    // already converted are dropped.
    for (const Json& p : points) {
      if (!p.is_array() || p.size() != 3 || !FitsFloat(p[0]) || !FitsFloat(p[1]) || !FitsFloat(p[2]))
        throw RequestError("each point must be [x, y, z], finite numbers");
      out.push_back(Vec3Json(camera->WorldToScreenPoint({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()})));
    }
    return Json{{"points", std::move(out)}};
  };
  ops_["objects"] = [this](const Json& r) {
    std::optional<std::string> tag, component, name;
    if (r.contains("tag")) tag = NeedString(r, "tag");
    if (r.contains("component")) component = NeedString(r, "component");
    if (r.contains("name")) name = NeedString(r, "name");
    if (!tag && !component && !name) throw RequestError("give \"tag\", \"component\" or \"name\"");
    const TypeInfo* type = nullptr;
    // The assignment keeps the type for the scan below. An unknown name throws here, so a null
    // type further down means only that no component was asked for.
    if (component && !(type = engine_.types().Find(*component)))
      throw RequestError("unknown component type \"" + *component + "\"");
    Json objects = Json::array();
    for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()}) {
      scene->ForEachObject([&](Object& o) {
        // The filters given must all match. Inactive objects are not left out, unlike in ui;
        // "active" in the entry tells them apart.
        if (tag && o.tag() != *tag) return;
        if (name && o.name() != *name) return;
        if (type) {
          bool has = false;
          // Destroyed components can still be in the list; without the test an object would match
          // through one that is gone.
          for (const auto& c : o.components()) has = has || (!c->destroyed() && engine_.types().Of(*c) == type);
          if (!has) return;
        }
        Json entry{{"path", o.path()},
                   {"name", o.name()},
                   {"tag", o.tag()},
                   {"active", o.activeInHierarchy()},
                   {"position", Vec3Json(o.transform().position())},
                   {"euler", Vec3Json(o.transform().eulerAngles())}};
        // The two velocity keys appear only on objects with a rigid body.
        if (const RigidBody* body = o.GetComponent<RigidBody>()) {
          entry["velocity"] = Vec3Json(body->velocity());
          entry["angular_velocity"] = Vec3Json(body->angularVelocity());
        }
        objects.push_back(std::move(entry));
      });
    }
    return Json{{"objects", std::move(objects)}};
  };
  ops_["get"] = [this](const Json& r) {
    Object& o = NeedObject(engine_, r);
    const std::string componentName = NeedString(r, "component");
    const std::string fieldName = NeedString(r, "field");
    const TypeInfo* type = engine_.types().Find(componentName);
    if (!type) throw RequestError("unknown component type \"" + componentName + "\"");
    // The first live component of the type answers; a second one of that type on the same object
    // cannot be reached.
    for (const auto& c : o.components()) {
      if (c->destroyed() || engine_.types().Of(*c) != type) continue;
      // Taken before the field lookup, so "enabled" can be read on a type that describes no such
      // field.
      if (fieldName == "enabled") return Json{{"value", c->enabled()}};
      const FieldInfo* field = type->Field(fieldName);
      if (!field) throw RequestError(componentName + " has no field \"" + fieldName + "\"");
      return Json{{"value", field->encode(*c)}};
    }
    throw RequestError("\"" + o.path() + "\" has no " + componentName);
  };
  ops_["prefs"] = [this](const Json&) {
    Json prefs = Json::object();
    for (const auto& [key, value] : engine_.prefs().All()) {
      // Wrapping each branch in Json gives the conditional one type; an int, a float and a string
      // have none in common.
      Json v = value.type == PrefType::Int ? Json(value.i) : value.type == PrefType::Float ? Json(value.f) : Json(value.s);
      prefs[key] = {{"type", PrefTypeName(value.type)}, {"value", v}};
    }
    return Json{{"prefs", std::move(prefs)}};
  };
  ops_["set_pref"] = [this](const Json& r) {
    const std::string key = NeedString(r, "key");
    const std::string type = NeedString(r, "type");
    const Json& value = Need(r, "value");
    if (type == "int") {
      if (!value.is_number_integer() || value.get<long long>() < INT32_MIN || value.get<long long>() > INT32_MAX)
        throw RequestError("an int pref needs a 32-bit whole number");
      engine_.prefs().SetInt(key, value.get<int32_t>());
    } else if (type == "float") {
      if (!FitsFloat(value)) throw RequestError("a float pref needs a finite number within float range");
      engine_.prefs().SetFloat(key, value.get<float>());
    } else if (type == "string") {
      if (!value.is_string()) throw RequestError("a string pref needs a string");
      engine_.prefs().SetString(key, value.get<std::string>());
    } else {
      throw RequestError("\"type\" must be \"int\", \"float\" or \"string\"");
    }
    // The game plays on with the value in memory, but a caller must not take it as saved.
    if (!engine_.prefs().saved())
      throw RequestError("the value is set but not on disk (" + engine_.prefs().saveError() + "); it is saved once the disk takes it");
    return Json::object();
  };
  ops_["clock"] = [this](const Json& r) {
    const std::string local = NeedString(r, "local");
    // Built once, on the first clock request. Two digits are required in each part: 07:05:00
    // matches, 7:05:00 does not.
    static const std::regex kTime(R"((\d\d):(\d\d):(\d\d))");
    std::smatch m;
    // The match is tested first, so std::stoi is given two digits and cannot throw.
    if (!std::regex_match(local, m, kTime) || std::stoi(m[1]) > 23 || std::stoi(m[2]) > 59 || std::stoi(m[3]) > 59)
      throw RequestError("\"local\" must be HH:MM:SS");
    // Seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723, and the highest value is
    // 86399.
    engine_.clock().OverrideLocalTime(std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]));
    return Json::object();
  };
  ops_["screenshot"] = [this](const Json& r) {
    const std::string path = NeedString(r, "path");
    // Calling an empty std::function would throw std::bad_function_call, which Handle does not
    // catch.
    if (!screenshot_) throw RequestError("screenshots need a rendered run (--offscreen); this one is headless");
    if (std::string err = screenshot_(path); !err.empty()) throw RequestError(err);
    return Json{{"path", path}};
  };
  ops_["quit"] = [this](const Json&) {
    // Only sets the flag. Handle still returns a reply, and Run writes it before its loop sees the
    // flag.
    quit_ = true;
    return Json::object();
  };
}

void AutomationDriver::Step(int frames, float dt) {
  // The quit test precedes each frame, so the frame in which a quit is asked for is the last to
  // run.
  for (int i = 0; i < frames && !engine_.quitRequested(); ++i) engine_.RunFrame(dt);
}

AutomationDriver::Json AutomationDriver::Handle(const std::string& line) {
  // The extra arguments mean no callback and no exceptions: a syntax error gives a discarded
  // value, which the next line tests.
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded()) return {{"ok", false}, {"error", "malformed request: expected one JSON object a line"}};
  if (!request.is_object()) return {{"ok", false}, {"error", "malformed request: expected a JSON object"}};
  if (!request.contains("op") || !request["op"].is_string()) return {{"ok", false}, {"error", "missing \"op\""}};
  const std::string op = request["op"].get<std::string>();
  auto it = ops_.find(op);
  if (it == ops_.end()) return {{"ok", false}, {"error", "unknown op \"" + op + "\""}};
  try {
    Json reply = it->second(request);
    Json out{{"ok", true}};
    // An operation must return an object without an "ok" key of its own, since that would
    // overwrite the one set above.
    for (auto& [key, value] : reply.items()) out[key] = value;
    return out;
  } catch (const RequestError& e) {
    // An error reply does not prove that nothing changed: set_pref throws for a failed save after
    // the value is already set.
    return {{"ok", false}, {"error", e.what()}};
  } catch (const Json::exception& e) {
    return {{"ok", false}, {"error", std::string("bad request: ") + e.what()}};
  }
}

void AutomationDriver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  // Both quit flags are tested before getline, so after a quit no further line is waited for or
  // consumed.
  while (!quit_ && !engine_.quitRequested() && std::getline(in, line)) {
    // Blank lines get no reply, so replies pair up with the non-blank lines.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // An indent of -1 keeps the reply on one line. Invalid UTF-8, perhaps from a path in the
    // request, is written as replacement characters; the default mode would throw here, outside
    // Handle's catch.
    out << Handle(line).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    // A caller that waits for each reply before sending its next request would hang if the reply
    // stayed in the buffer.
    out.flush();
    if (!out) {
      log::Warning("automation: nobody reads the replies any more (output closed); quitting");
      quit_ = true;
    }
  }
}

}  // namespace flipstick
