/*
 * Reads JSON content below one folder, caches it, and turns scenes and templates into object trees
 * in a Scene. Building takes two passes: objects and components are made and queued first, then
 * the queued fields are decoded, so a reference may point to an object later in the file. A scene
 * is built in steps that can be spread over several calls, while a template instance is built in
 * one go and can be recorded for reuse. Problems are gathered with their file and pointer, and
 * building goes on where it can, so one run can report several.
 */
#include "platform/content/content_library.h"

#include <algorithm>
#include <fstream>

#include "platform/content/component_types.h"
#include "platform/content/json_file.h"
#include "platform/content/scene_extension.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/template_pool.h"

namespace flipstick {

namespace {
// Counts templates inside templates only; plain children pass the depth on unchanged.
constexpr int kMaximumTemplateDepth = 16;
// Scenes extending scenes: a handful of levels is plenty; more is a loop.
constexpr int kMaximumSceneExtension = 8;
// Bounds on what one scene or one template may build: the builder recurses per nesting level
// (a deep tree would overflow the stack), and a template holding copies of itself multiplies
// (four copies, sixteen levels: four billion objects). Both sit far above any real content.
constexpr int kMaximumNesting = 128;
constexpr size_t kMaximumObjects = 50000;

}  // namespace

// Content names become paths under the content folder: a name may not climb out of it
// ("../"), start at the root, or hold characters a path cannot.
bool IsContentName(std::string_view path) {
  // A backslash separates folders on some platforms, and a zero character would cut the name short
  // wherever it is passed on as a C string.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  // Checks the parts between slashes one by one. The loop also runs when start equals the size, so
  // "a/" gets a last pass with start 2 and an empty part, and is refused just as "a//b" is.
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// An empty path stands for both a refused name and a file that is not there. The error code
// overload keeps a failed lookup from throwing.
std::filesystem::path ContentFile(const std::filesystem::path& folder, std::string_view name, std::string_view extension) {
  if (!IsContentName(name)) return {};
  std::filesystem::path file = folder / (std::string(name) + std::string(extension));
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
}

namespace {

// Escapes character by character, so an added "~" is not escaped again: key "a/b" below
// "/objects/0" gives "/objects/0/a~1b".
std::string Pointer(const std::string& base, std::string_view key) {
  // JSON pointer escaping: "~" becomes "~0" and "/" becomes "~1".
  std::string escaped;
  for (char c : key) {
    if (c == '~') escaped += "~0";
    else if (c == '/') escaped += "~1";
    else escaped += c;
  }
  return base + "/" + escaped;
}
std::string Pointer(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

// A folder that cannot be opened gives an empty list. The names come back sorted, which the binary
// search in ReadTemplatesNamedIn depends on.
std::vector<std::string> JsonNamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // Not only regular files: a folder or a broken link named like content is listed, so that the
  // check reports it rather than the game meeting it at run time.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}
// Content sets every field of what it builds before anything of it is created.
class CreationHold {
 public:
  // Keeps the state that was set before and puts it back at the end, so a hold inside another hold
  // does not release the outer one.
  explicit CreationHold(Engine& engine) : engine_(engine), previous_(engine.HoldCreation(true)) {}
  ~CreationHold() { engine_.HoldCreation(previous_); }
  CreationHold(const CreationHold&) = delete;
  CreationHold& operator=(const CreationHold&) = delete;

 private:
  Engine& engine_;
  bool previous_;
};
}  // namespace

// Builds object trees from JSON in two passes: objects and components first, then fields,
// so that references may point anywhere in the tree, forward or back.
class ContentBuilder final : public RefResolver {
 public:
  // Nothing built may be created while it is built (CreationHold around each use).
  ContentBuilder(ContentLibrary& library, Scene& scene, std::vector<ContentError>& errors)
      : library_(library), scene_(scene), errors_(errors) {}

  // Builds one object with its components and children, and queues the components' fields for
  // ApplyFields. A null scopeRoot at depth 0 means the scene's own content; a null one at a
  // greater depth makes the new object the scope for everything below it. Returns null after
  // reporting a problem that prevents the object itself, while lesser problems still return the
  // object, so callers must also look at the errors.
  Object* BuildObject(const Json& j, const std::string& file, const std::string& pointer, Transform* parent,
                      Object* scopeRoot, int depth);
  // Sets the fields of the components built so far, from the first not yet set, until their
  // weight (a component, plus the items of its list fields) reaches `weight`.
  void ApplyFields(size_t weight = SIZE_MAX);
  // Once the whole tree is built, this tells whether another call of ApplyFields is needed.
  bool fieldsPending() const { return fieldsApplied_ < pending_.size(); }
  bool failed() const { return failed_; }
  // What was built, as a pool's record of the instance.
  void Describe(PooledInstance& record) const;

  // Without a scope the path is looked up in the whole scene. Inside a template the search starts
  // at the template's root, so two instances of one template each find their own parts.
  Object* ResolveObject(std::string_view path) override {
    if (!currentScope_) return scene_.Find(path);
    if (path.empty() || path == ".") return currentScope_;
    Transform* t = currentScope_->transform().Find(path);
    return t ? &t->object() : nullptr;
  }
  std::string TypeName(std::type_index type) const override { return library_.types_.NameOf(type); }
  const TypeInfo* FindType(std::string_view name) const override { return library_.types_.Find(name); }

 private:
  void Fail(const std::string& file, const std::string& pointer, std::string message) {
    errors_.push_back({file, pointer, std::move(message)});
    failed_ = true;
  }
  bool ReadPose(const Json& j, const std::string& file, const std::string& pointer, Object& object);

  // A component waiting for its fields. The JSON is pointed to, not copied, so the document must
  // stay in place until the fields are set. The file and pointer are kept because errors are
  // reported long after the build has moved on.
  struct Pending {
    Component* component;
    const TypeInfo* type;
    const Json* json;
    std::string file;
    std::string pointer;
    Object* scopeRoot;
  };

  ContentLibrary& library_;
  Scene& scene_;
  std::vector<ContentError>& errors_;
  std::vector<Pending> pending_;
  std::vector<Object*> built_;  // in build order
  // Index of the first entry of pending_ whose fields are not set; it lasts between calls, so a
  // later call carries on from there.
  size_t fieldsApplied_ = 0;
  Object* currentScope_ = nullptr;
  bool failed_ = false;
  int nesting_ = 0;
  size_t objects_ = 0;
  bool exhausted_ = false;  // past a bound: reported once, nothing more is built
};

// Applies just the keys that are present, and a bad value is reported without stopping the others.
// For a template instance this runs a second time on the same root: the instance's values replace
// the template's, and keys it leaves out keep what the template set.
bool ContentBuilder::ReadPose(const Json& j, const std::string& file, const std::string& pointer, Object& object) {
  bool ok = true;
  auto vec3 = [&](const char* key, auto apply) {
    if (!j.contains(key)) return;
    Vec3 v{0.0f};
    if (auto err = detail::DecodeFloats<3>(j[key], v)) {
      Fail(file, Pointer(pointer, key), *err);
      ok = false;
      return;
    }
    apply(v);
  };
  vec3("position", [&](Vec3 v) { object.transform().set_localPosition(v); });
  vec3("rotation", [&](Vec3 v) { object.transform().set_localEulerAngles(v); });
  vec3("scale", [&](Vec3 v) { object.transform().set_localScale(v); });
  if (j.contains("tag")) {
    if (j["tag"].is_string()) object.set_tag(j["tag"].get<std::string>());
    else Fail(file, Pointer(pointer, "tag"), "expected a string"), ok = false;
  }
  if (j.contains("active")) {
    if (j["active"].is_boolean()) object.SetActive(j["active"].get<bool>());
    else Fail(file, Pointer(pointer, "active"), "expected true or false"), ok = false;
  }
  return ok;
}

Object* ContentBuilder::BuildObject(const Json& j, const std::string& file, const std::string& pointer,
                                    Transform* parent, Object* scopeRoot, int depth) {
  // A bound was passed earlier in this build. Returning without a new error keeps the remaining
  // siblings from repeating the same report.
  if (exhausted_) return nullptr;
  // Nesting counts every active level of this recursion, children and template bodies alike,
  // because each takes stack space.
  if (nesting_ >= kMaximumNesting) {
    Fail(file, pointer, "objects nested more than " + std::to_string(kMaximumNesting) + " deep");
    exhausted_ = true;
    return nullptr;
  }
  // The destructor takes the level off again on each of the many return paths below.
  struct Level {
    int& n;
    explicit Level(int& count) : n(count) { ++n; }
    ~Level() { --n; }
  } level(nesting_);
  if (!j.is_object()) {
    Fail(file, pointer, "expected an object");
    return nullptr;
  }
  // An instance has no components or children of its own: it names a template and may change the
  // name, tag, active state and pose of that template's root.
  if (j.contains("template")) {
    static const char* kInstanceKeys[] = {"template", "name", "tag", "active", "position", "rotation", "scale"};
    for (const auto& [key, value] : j.items())
      if (std::find(std::begin(kInstanceKeys), std::end(kInstanceKeys), key) == std::end(kInstanceKeys))
        Fail(file, Pointer(pointer, key), "unknown key of a template instance");
    if (!j["template"].is_string()) {
      Fail(file, Pointer(pointer, "template"), "expected a template name");
      return nullptr;
    }
    const std::string& name = j["template"].get_ref<const std::string&>();
    if (!IsContentName(name)) {
      Fail(file, Pointer(pointer, "template"), "expected a template name inside content/templates");
      return nullptr;
    }
    // A template that contains itself would recurse without end; here it stops once the depth
    // reaches 16.
    if (depth >= kMaximumTemplateDepth) {
      Fail(file, Pointer(pointer, "template"), "templates nested too deeply (a template that contains itself?)");
      return nullptr;
    }
    const Json* body = library_.Template(name, errors_);
    if (!body) {
      Fail(file, Pointer(pointer, "template"), "expected the name of a template in content/templates");
      return nullptr;
    }
    // Template() has just succeeded, so the entry exists. Errors inside the body are reported
    // against the template's own file, not the file that uses it.
    const std::string& templateFile = library_.templates_.find(name)->second.path;
    // The null scope and the raised depth make the body's root the scope of its references, even
    // when this instance sits inside another template.
    Object* root = BuildObject(*body, templateFile, "", parent, nullptr, depth + 1);
    if (!root) return nullptr;
    if (j.contains("name")) {
      if (j["name"].is_string()) root->set_name(j["name"].get<std::string>());
      else Fail(file, Pointer(pointer, "name"), "expected a string");
    }
    // Comes after the body is built, as otherwise the template's own pose would overwrite the
    // instance's.
    ReadPose(j, file, pointer, *root);
    return root;
  }

  static const char* kObjectKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components", "children"};
  for (const auto& [key, value] : j.items())
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys))
      Fail(file, Pointer(pointer, key), "unknown key of an object");
  // Nothing has been created at this point, so an object without a usable name leaves nothing
  // behind, and its components and children are not looked at.
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
    Fail(file, Pointer(pointer, "name"), "expected a non-empty name");
    return nullptr;
  }
  // Counts over the whole builder, templates included: object 50,000 is still built and the next
  // one ends the build.
  if (++objects_ > kMaximumObjects) {
    Fail(file, pointer, "more than " + std::to_string(kMaximumObjects) + " objects in one scene or template (a template that contains copies of itself?)");
    exhausted_ = true;
    return nullptr;
  }
  Object& object = scene_.CreateObject(j["name"].get<std::string>(), parent);
  // A parent is entered before its children, so an instance's root has index 0. Describe relies on
  // that.
  built_.push_back(&object);
  // A template's own references are scoped to its root.
  Object* scope = scopeRoot ? scopeRoot : (depth > 0 ? &object : nullptr);
  ReadPose(j, file, pointer, object);

  if (j.contains("components")) {
    const Json& list = j["components"];
    const std::string listPointer = Pointer(pointer, "components");
    if (!list.is_array()) {
      Fail(file, listPointer, "expected an array of components");
    } else {
      // A bad entry is reported and skipped, and the loop goes on to the next, so one mistake does
      // not hide the others.
      for (size_t i = 0; i < list.size(); ++i) {
        const Json& cj = list[i];
        const std::string cp = Pointer(listPointer, i);
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          Fail(file, cp, "expected a component: {\"type\": \"TypeName\", ...}");
          continue;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = library_.types_.Find(typeName);
        if (!type) {
          Fail(file, Pointer(cp, "type"), "unknown component type \"" + typeName + "\"");
          continue;
        }
        // The component has only its default state for now. Its fields wait in the queue until the
        // objects they may refer to exist.
        Component* c = object.AttachComponent(type->make());
        pending_.push_back({c, type, &cj, file, cp, scope});
      }
    }
  }
  if (j.contains("children")) {
    const Json& list = j["children"];
    const std::string listPointer = Pointer(pointer, "children");
    if (!list.is_array()) {
      Fail(file, listPointer, "expected an array of objects");
    } else {
      // The result is not needed: a child that fails has reported its error and its siblings are
      // still tried. Scope and depth stay the same, since a plain child belongs to the template
      // its parent is in.
      for (size_t i = 0; i < list.size(); ++i)
        BuildObject(list[i], file, Pointer(listPointer, i), &object.transform(), scope, depth);
    }
  }
  return &object;
}

// The weight is checked between components, so a component is never left half set and one with
// long lists can overshoot the share. For example, a component with one list of 30 items weighs
// 31. Any weight above zero sets at least one component, so repeated calls always come to an end.
void ContentBuilder::ApplyFields(size_t weight) {
  for (size_t applied = 0; fieldsApplied_ < pending_.size() && applied < weight; ++fieldsApplied_) {
    const Pending& p = pending_[fieldsApplied_];
    // Set for each component, because neighbours in the queue may come from different templates.
    currentScope_ = p.scopeRoot;
    ++applied;
    for (const auto& [key, value] : p.json->items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (value.is_boolean()) p.component->set_enabled(value.get<bool>());
        else Fail(p.file, Pointer(p.pointer, key), "expected true or false");
        continue;
      }
      // The lookup also accepts a field's former names.
      const FieldInfo* field = p.type->Field(key);
      if (!field) {
        Fail(p.file, Pointer(p.pointer, key), "unknown field \"" + key + "\" of " + p.type->name);
        continue;
      }
      if (value.is_array()) applied += value.size();
      // A failed decode is recorded and the remaining fields are still tried. The builder passes
      // itself as the resolver, which is how currentScope_ reaches the reference lookups.
      if (auto err = field->decode(*p.component, value, *this)) Fail(p.file, Pointer(p.pointer, key), *err);
    }
  }
  currentScope_ = nullptr;
}

// Call this after the whole tree is built and its fields are applied, as it copies names, tags and
// poses as they are now. Parents and scopes are stored as indexes into the parts, with -1 for an
// object this builder did not make.
void ContentBuilder::Describe(PooledInstance& record) const {
  auto indexOf = [&](const Object* o) {
    for (size_t i = 0; i < built_.size(); ++i)
      if (built_[i] == o) return static_cast<int>(i);
    return -1;
  };
  record.parts.resize(built_.size());
  uint32_t components = 0;
  for (size_t i = 0; i < built_.size(); ++i) {
    const Object& o = *built_[i];
    PooledInstance::Part& part = record.parts[i];
    part.object = built_[i];
    const Transform* parent = o.transform().parent();
    // The root may hang below an object outside the instance, which is no part of the record, so
    // it gets -1 without a search.
    part.parent = i == 0 || !parent ? -1 : indexOf(&parent->object());
    part.name = o.name();
    part.tag = o.tag();
    part.active = o.activeSelf();
    part.position = o.transform().localPosition();
    part.rotation = o.transform().localRotation();
    part.scale = o.transform().localScale();
    // A running total gives each part its range in the pieces: parts with 2, 0 and 3 components
    // start at 0, 2 and 2.
    part.firstComponent = components;
    part.componentCount = static_cast<uint32_t>(o.components().size());
    components += part.componentCount;
  }
  // Components were attached object by object in build order, as the pending fields list them.
  record.pieces.clear();
  for (const Pending& p : pending_) record.pieces.push_back({p.component, p.type, p.json, indexOf(p.scopeRoot)});
}

// Finds references from a revived instance's parts, as the builder did from the same tree.
class ScopedResolver final : public RefResolver {
 public:
  // Unlike the builder it has no search through the whole scene, so the scope must not be null.
  ScopedResolver(const ComponentTypes& types, Object* scope) : types_(types), scope_(scope) {}
  Object* ResolveObject(std::string_view path) override {
    if (path.empty() || path == ".") return scope_;
    Transform* t = scope_->transform().Find(path);
    return t ? &t->object() : nullptr;
  }
  std::string TypeName(std::type_index type) const override { return types_.NameOf(type); }
  const TypeInfo* FindType(std::string_view name) const override { return types_.Find(name); }
  // Templates nested in the instance have roots of their own, so the scope changes from piece to
  // piece.
  void set_scope(Object* scope) { scope_ = scope; }

 private:
  const ComponentTypes& types_;
  Object* scope_;
};

// Sets the recorded content on the components again without building anything. The record must
// come from a build without errors and have at least one part; both the missing type checks and
// the ignored decode results rest on that. The JSON it points to must still be loaded.
void ContentLibrary::SetFieldsAgain(const PooledInstance& instance) {
  ScopedResolver resolver(types_, instance.parts.front().object);
  for (const PooledInstance::Piece& piece : instance.pieces) {
    // A scope of -1 falls back to part 0, the root of the instance.
    resolver.set_scope(instance.parts[static_cast<size_t>(std::max(piece.scope, 0))].object);
    for (const auto& [key, value] : piece.fields->items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        // Needs no type check: a value other than true or false would have been an error in the
        // build, and then no record is made.
        piece.component->set_enabled(value.get<bool>());
        continue;
      }
      // The same content decoded into the same tree: it succeeded the first time.
      if (const FieldInfo* field = piece.type->Field(key)) field->decode(*piece.component, value, resolver);
    }
  }
}

// ---- the library ---------------------------------------------------------------------------

ContentLibrary::ContentLibrary(std::filesystem::path dir, const ComponentTypes& types)
    : dir_(std::move(dir)), types_(types) {
  LoadBuildList();
}

// Problems go into the library's own list instead of being thrown, so a library with a bad build
// list can still be constructed.
void ContentLibrary::LoadBuildList() {
  buildScenes_.clear();
  buildListErrors_.clear();
  const Json* list = Load("build.json", buildListErrors_);
  if (!list) return;
  if (!list->is_object() || !list->contains("scenes") || !(*list)["scenes"].is_array()) {
    buildListErrors_.push_back({"build.json", "/scenes", "expected an array of scene names"});
    return;
  }
  const Json& scenes = (*list)["scenes"];
  if (scenes.empty()) buildListErrors_.push_back({"build.json", "/scenes", "expected at least one scene (the first is where the game starts)"});
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (!scenes[i].is_string()) {
      buildListErrors_.push_back({"build.json", Pointer("/scenes", i), "expected a scene name"});
      continue;
    }
    const std::string name = scenes[i].get<std::string>();
    if (!IsContentName(name)) {
      buildListErrors_.push_back({"build.json", Pointer("/scenes", i), "expected a scene name inside content/scenes"});
      continue;
    }
    if (!std::filesystem::is_regular_file(dir_ / "scenes" / (name + ".json")))
      buildListErrors_.push_back({"build.json", Pointer("/scenes", i), "expected a scene in content/scenes; \"" + name + "\" is not there"});
    // A name whose file is missing is reported but still listed, so the scenes after it keep their
    // build index.
    buildScenes_.push_back(name);
  }
}

// Gives the position in the build list, or -1 for a scene that is not in it. With a repeated name
// the first position counts.
int ContentLibrary::BuildIndex(std::string_view scene) const {
  auto it = std::find(buildScenes_.begin(), buildScenes_.end(), scene);
  return it == buildScenes_.end() ? -1 : static_cast<int>(it - buildScenes_.begin());
}

// The returned pointer refers to the cached document, which all callers share. A failure is not
// cached, so asking again reads the file again and reports the problem again.
const Json* ContentLibrary::Load(const std::string& relativePath, std::vector<ContentError>& errors) {
  if (auto it = cache_.find(relativePath); it != cache_.end()) return &it->second;
  if (!IsContentName(relativePath)) {
    errors.push_back({relativePath, "", "expected a name inside the content folder"});
    return nullptr;
  }
  std::optional<Json> parsed = ReadJsonFile(dir_ / relativePath, relativePath, errors);
  if (!parsed) return nullptr;
  return &cache_.emplace(relativePath, std::move(*parsed)).first->second;
}

// Returns a plain scene straight from the file cache, while an extending one is merged once and
// kept in scenes_ under its name. For a plain scene, unknown keys are reported but the scene is
// still returned, so a result that is not null does not mean there were no errors.
const Json* ContentLibrary::SceneJson(std::string_view name, std::vector<ContentError>& errors, int depth) {
  if (auto it = scenes_.find(name); it != scenes_.end()) return &it->second;
  // The caller's list may already hold errors, so success is judged by whether it grows from here.
  const size_t before = errors.size();
  const std::string file = "scenes/" + std::string(name) + ".json";
  const Json* scene = Load(file, errors);
  if (!scene) return nullptr;
  if (!scene->is_object()) {
    errors.push_back({file, "", "expected a scene: {\"objects\": [...]}"});
    return nullptr;
  }
  for (const auto& [key, value] : scene->items())
    if (key != "objects" && key != "environment" && key != "extends")
      errors.push_back({file, Pointer("", key), "unknown key of a scene"});
  if (!scene->contains("extends")) return scene;
  // "extends": a scene name, or a list of them: the first is the base, each later one is merged
  // into it in turn (a part shared by several scenes, such as the online match), then this file.
  const Json& extends = (*scene)["extends"];
  std::vector<std::string> bases;
  // An entry that is not a string becomes an empty name, which IsContentName refuses, so the
  // single check below covers both mistakes.
  if (extends.is_string()) bases.push_back(extends.get<std::string>());
  else if (extends.is_array())
    for (const Json& base : extends) bases.push_back(base.is_string() ? base.get<std::string>() : std::string());
  if (bases.empty() || std::any_of(bases.begin(), bases.end(), [](const std::string& b) { return !IsContentName(b); })) {
    errors.push_back({file, "/extends", "expected the name of a scene in content/scenes, or a list of them"});
    return nullptr;
  }
  // Reached only by scenes that extend something, so a plain scene eight levels down is still
  // accepted, while one that extends a ninth is refused.
  if (depth >= kMaximumSceneExtension) {
    errors.push_back({file, "/extends", "scenes extend each other too deeply (a scene that extends itself?)"});
    return nullptr;
  }
  Json extended;
  // With "extends" as ["a", "b"], a copy of a is the start, b is merged into it, and the scene's
  // own file comes last. Each base is itself fully extended first by the recursive call.
  for (size_t i = 0; i < bases.size(); ++i) {
    const Json* base = SceneJson(bases[i], errors, depth + 1);
    if (!base) {
      errors.push_back({file, "/extends", "expected a scene that builds; \"" + bases[i] + "\" does not"});
      return nullptr;
    }
    extended = i == 0 ? *base : ExtendScene(extended, *base, "scenes/" + bases[i] + ".json", errors);
  }
  extended = ExtendScene(extended, *scene, file, errors);
  if (errors.size() != before) return nullptr;  // a bad extension (or base) builds nothing, and is not kept
  // The bases are merged in by now, so the stored scene is complete without the key.
  extended.erase("extends");
  return &scenes_.emplace(std::string(name), std::move(extended)).first->second;
}

// The steps of a scene's build: its root objects one at a time, then the fields of a share of
// its components at a time, then the templates it names.
struct SceneBuild::Steps {
  Steps(ContentLibrary& library, Scene& into) : builder(library, into, errors) {}
  // The builder holds a reference to this list, so it is declared first and outlives the builder.
  std::vector<ContentError> errors;
  ContentBuilder builder;
  const Json* scene = nullptr;
  std::string file;
  size_t nextRoot = 0;
};

// Only loads and checks the scene and hands over its environment; objects are made by Step. If the
// scene cannot be used, s.scene stays null and the errors say why.
SceneBuild::SceneBuild(ContentLibrary& library, std::string_view name, Scene& into)
    : library_(library), into_(into), steps_(std::make_unique<Steps>(library, into)) {
  // An extending scene's errors name its own file, at pointers into the scene as extended.
  Steps& s = *steps_;
  s.file = "scenes/" + std::string(name) + ".json";
  s.scene = library.SceneJson(name, s.errors, 0);
  if (!s.scene) return;
  if (s.scene->contains("environment")) {
    if ((*s.scene)["environment"].is_object()) into.set_environment((*s.scene)["environment"]);
    else s.errors.push_back({s.file, "/environment", "expected an object"});
  }
  if (!s.scene->contains("objects") || !(*s.scene)["objects"].is_array()) {
    s.errors.push_back({s.file, "/objects", "expected an array of objects"});
    // With the scene cleared, the first Step ends the build and failed() returns true.
    s.scene = nullptr;
  }
}

// Defined here because destroying the unique_ptr needs the full definition of Steps.
SceneBuild::~SceneBuild() = default;

// Does one piece of work per call and returns true once nothing is left; further calls do nothing.
// Errors do not stop it, so check failed() after the last step.
bool SceneBuild::Step() {
  Steps& s = *steps_;
  if (done_) return true;
  if (!s.scene) return done_ = true;
  // The hold covers this call alone and the earlier state is back when it returns.
  const CreationHold hold(into_.engine());
  const Json& objects = (*s.scene)["objects"];
  if (s.nextRoot < objects.size()) {
    const size_t i = s.nextRoot++;
    s.builder.BuildObject(objects[i], s.file, Pointer("/objects", i), nullptr, nullptr, 0);
    return false;
  }
  // Fields start only after the last root object is built, so a component under "/objects/0" can
  // refer to an object under "/objects/5".
  if (s.builder.fieldsPending()) {
    s.builder.ApplyFields(kFieldWeightPerStep);
    return false;
  }
  // Templates named in the scene's data are read now, so that a later Instantiate finds them in
  // memory instead of reading a file during play.
  library_.ReadTemplatesNamedIn(*s.scene);
  return done_ = true;
}

// Can already turn true part way through the build, as soon as the first error is recorded.
bool SceneBuild::failed() const { return !steps_->scene || !steps_->errors.empty(); }

std::vector<ContentError>& SceneBuild::errors() { return steps_->errors; }

// Runs all the steps in one call. On failure the objects made so far stay in the scene, unlike in
// Instantiate, so the caller decides what becomes of them.
bool ContentLibrary::BuildScene(std::string_view name, Scene& into, std::vector<ContentError>& errors) {
  SceneBuild build(*this, name, into);
  while (!build.Step()) {
  }
  const bool ok = !build.failed();
  errors.insert(errors.end(), build.errors().begin(), build.errors().end());
  return ok;
}

// Keeps the file's path beside the body so that errors can name it. A template that fails to load
// is not entered, so the next request tries again.
const Json* ContentLibrary::Template(std::string_view name, std::vector<ContentError>& errors) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second.body;
  std::string file = "templates/" + std::string(name) + ".json";
  const Json* body = Load(file, errors);
  if (body) templates_.emplace(std::string(name), TemplateFile{std::move(file), body});
  return body;
}

// Treats any string value that equals a template's name as a use of it, whatever the key; a chance
// match costs no more than a file read. The list of names is taken once and kept, so the folder is
// not searched for each scene.
void ContentLibrary::ReadTemplatesNamedIn(const Json& json) {
  if (!templateNamesListed_) {
    templateNames_ = TemplateNames();
    templateNamesListed_ = true;
  }
  // An explicit stack takes the place of recursion, so deep JSON does not use up the call stack.
  std::vector<const Json*> pending{&json};
  // Errors are dropped here because a failed template is not cached: it is reported when something
  // really asks for it.
  std::vector<ContentError> ignored;
  while (!pending.empty()) {
    const Json& value = *pending.back();
    pending.pop_back();
    if (value.is_structured()) {
      for (const Json& item : value) pending.push_back(&item);
      continue;
    }
    if (!value.is_string()) continue;
    const std::string& name = value.get_ref<const std::string&>();
    // Passing over templates already read also ends loops: one that names itself is in templates_
    // before its body is searched.
    if (templates_.contains(name) || !std::binary_search(templateNames_.begin(), templateNames_.end(), name)) continue;
    if (const Json* body = Template(name, ignored)) pending.push_back(body);
  }
}

// Builds all or nothing: any new error destroys the tree and returns null. The record is optional
// and is filled only when the build had no errors, which SetFieldsAgain counts on.
Object* ContentLibrary::Instantiate(std::string_view templateName, Scene& into, Transform* parent,
                                    std::vector<ContentError>& errors, PooledInstance* record) {
  const Json* body = Template(templateName, errors);
  if (!body) return nullptr;
  const std::string& file = templates_.find(templateName)->second.path;
  const size_t before = errors.size();
  Object* root = nullptr;
  {
    const CreationHold hold(into.engine());
    ContentBuilder builder(*this, into, errors);
    // Starting at depth 1 with no scope makes the root the scope of the template's references, so
    // they do not search the whole scene.
    root = builder.BuildObject(*body, file, "", parent, nullptr, 1);
    builder.ApplyFields();
    if (record && root && errors.size() == before) {
      record->templateName = std::string(templateName);
      builder.Describe(*record);
    }
  }
  if (errors.size() != before) {
    // Done after the inner block, when the builder is gone and the creation hold has been put
    // back.
    if (root) into.engine().Destroy(root);
    return nullptr;
  }
  return root;
}

std::vector<std::string> ContentLibrary::SceneNames() const { return JsonNamesIn(dir_ / "scenes"); }
std::vector<std::string> ContentLibrary::TemplateNames() const { return JsonNamesIn(dir_ / "templates"); }

}  // namespace flipstick
