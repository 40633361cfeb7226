#include "platform/scene/engine.h"

#include <algorithm>

#include "core/make_room.h"
#include "platform/content/content_library.h"
#include "platform/content/component_types.h"
#include "platform/log/log.h"
#include "platform/preferences/preferences.h"

namespace flipstick {

namespace {
Engine* running = nullptr;

// Marks `engine` as the running one for a scope; nested scopes of another engine restore it.
class RunningScope {
 public:
  explicit RunningScope(Engine* engine) : previous_(running) { running = engine; }
  ~RunningScope() { running = previous_; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  Engine* previous_;
};

}  // namespace

Engine* Engine::Running() { return running; }

Engine::Engine(EngineConfig config)
    : prefs_(config.prefs ? std::move(config.prefs) : Preferences::InMemory()),
      types_(std::make_unique<ComponentTypes>()),
      screenSize_(config.screenSize) {
  content_ = std::make_unique<ContentLibrary>(config.contentDir, *types_);
  persistent_ = std::make_unique<Scene>(*this, "Persistent", -1);
  active_ = std::make_unique<Scene>(*this, "", -1);
}

Engine::~Engine() {
  const RunningScope scope(this);
  DiscardSpare();
  // Scenes go first so that OnDestroy still finds the systems and services.
  for (auto* scene : {active_.get(), persistent_.get()}) {
    std::vector<Object*> roots = scene->roots();
    for (Object* root : roots) DestroyTree(*root);
    scene->FreeDestroyed();
  }
  pool_.Clear();
  active_.reset();
  persistent_.reset();
  systems_.clear();
}

// ---- registration and life cycle -------------------------------------------------------

void Engine::Register(Component& component) { component.serial_ = nextSerial_++; }

void Engine::Create(Component& component) {
  if (holdCreation_ || component.created_ || component.destroying_ || !component.object().activeInHierarchy()) return;
  component.created_ = true;
  component.OnCreate();
  if (!component.destroying_) startQueue_.push_back(&component);
}

void Engine::ObjectActivated(Object& object) {
  if (holdCreation_) return;
  for (const auto& c : object.components()) {
    if (c->destroying_) continue;
    if (!c->created_) {
      Create(*c);
    } else if (!c->started_) {
      startQueue_.push_back(c.get());
    }
  }
}

void Engine::ObjectDeactivated(Object& object) {
  // Deactivating an object ends the routines of its components.
  for (const auto& c : object.components()) routines_.StopAllOwnedBy(c->handle());
}

void Engine::ComponentEnabled(Component& component) {
  if (component.created_ && !component.started_) startQueue_.push_back(&component);
}

void Engine::InsertBySerial(std::vector<Component*>& list, Component* c) {
  // Keeps creation order; almost always an append. Lists hold no nulls between compactions
  // that matter here: a destroyed entry still carries its serial.
  auto pos = std::upper_bound(list.begin(), list.end(), c->serial_,
                              [](uint64_t s, const Component* other) { return s < other->serial_; });
  list.insert(pos, c);
}

void Engine::RunStarts() {
  // Starts may create objects whose components start in this same phase.
  while (!startQueue_.empty()) {
    startScratch_.swap(startQueue_);
    for (Component* c : startScratch_) {
      if (c->started_ || c->destroying_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->OnStart();
      if (c->destroying_) continue;
      InsertBySerial(frameList_, c);
      InsertBySerial(stepList_, c);
    }
    startScratch_.clear();
  }
}

// ---- the frame ---------------------------------------------------------------------------

void Engine::RunFrame(float rawDelta) {
  const RunningScope scope(this);
  const int steps = clock_.BeginFrame(rawDelta);
  input_.BeginFrame();                                       // 1
  for (auto& s : systems_) s.system->DeliverEvents();        // 2
  for (int i = 0; i < steps; ++i) RunPhysicsStep();          // 3
  RunStarts();                                               // 4
  RunFrameSteps();                                           // 5
  routines_.ResumeAfterFrame();                              // 6
  for (auto& s : systems_) s.system->LateFrame();            // 7
  RunDeferredDestruction();                                  // 8
  if (pendingScene_) {                                       // 9
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    SwitchScene(name);
  }
  for (auto& s : systems_) s.system->Render();               // 10
}

void Engine::RunPhysicsStep() {
  clock_.EnterPhysicsStep();
  for (size_t i = 0; i < stepList_.size(); ++i) {
    Component* c = stepList_[i];
    if (!(c->steps_ & Component::kPhysicsStep) || c->destroying_ || !c->enabled_ ||
        !c->object_->activeInHierarchy())
      continue;
    c->OnPhysicsStep();
    if (!(c->steps_ & Component::kPhysicsStep)) listsDirty_ = true;
  }
  for (auto& s : systems_) s.system->PhysicsStep(Clock::kPhysicsStep);
  routines_.ResumeAfterPhysicsStep();
  clock_.LeavePhysicsStep();
}

void Engine::RunFrameSteps() {
  for (size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (!(c->steps_ & Component::kFrameStep) || c->destroying_ || !c->enabled_ ||
        !c->object_->activeInHierarchy())
      continue;
    c->OnFrame();
    if (!(c->steps_ & Component::kFrameStep)) listsDirty_ = true;
  }
}

void Engine::SendApplicationPause(bool paused) {
  ForEachLiveComponent([&](Component& c) { c.OnApplicationPause(paused); });
  // A paused app may be killed or lose power without another word: what it wrote is made safe
  // on the disk now.
  if (paused) prefs_->Flush();
}

void Engine::SendApplicationQuit() {
  const RunningScope scope(this);
  ForEachLiveComponent([&](Component& c) { c.OnApplicationQuit(); });
  for (auto& s : systems_) s.system->ApplicationQuitting();
  prefs_->Flush();
}

template <class Fn> void Engine::ForEachLiveComponent(Fn&& fn) {
  std::vector<Ref<Component>> all;
  for (Scene* scene : {active_.get(), persistent_.get()})
    scene->ForEachObject([&](Object& o) {
      if (!o.activeInHierarchy()) return;
      for (const auto& c : o.components())
        if (c->created_ && !c->destroying_ && c->enabled_) all.emplace_back(c.get());
    });
  for (auto& ref : all)
    if (Component* c = ref.get()) fn(*c);
}

// ---- destruction ---------------------------------------------------------------------------

void Engine::Unlist(Component&) {
  // The lists skip destroyed components and drop them at the next compaction, which always
  // runs before their memory is freed.
  listsDirty_ = true;
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroying_) return;
  routines_.StopAllOwnedBy(c.handle());
  if (c.created_) c.OnDestroy();
  c.destroying_ = true;
  Unlist(c);
  c.Untrack();
}

void Engine::DestroyTree(Object& object) {
  if (object.destroying_) return;
  if (object.instance_) pool_.ObjectDestroyed(object);
  // Children first, so a parent's OnDestroy still sees a consistent, emptied tree. Each leaves
  // the list as it goes (one that is already going stays).
  const std::vector<Transform*>& children = object.transform().children();
  for (size_t i = 0; i < children.size();) {
    Transform* child = children[i];
    DestroyTree(child->object());
    if (i < children.size() && children[i] == child) ++i;
  }
  for (const auto& c : object.components()) DestroyComponentNow(*c);
  object.destroying_ = true;
  if (object.transform().parent() == nullptr) object.scene().DetachRoot(object);
  object.transform().DetachFromParent();
  object.Untrack();
  object.scene().hasDestroyed_ = true;
}

void Engine::Destroy(Object* object) {
  if (object && !object->destroying_) DestroyTree(*object);
}

void Engine::Destroy(Object* object, float delaySeconds) {
  if (!object) return;
  if (delaySeconds <= 0.0f) return Destroy(object);
  delayed_.push_back({Ref<Object>(object), clock_.time() + delaySeconds});
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  pool_.ComponentDestroyed(component->object());
  DestroyComponentNow(*component);
  component->object().scene().hasDestroyed_ = true;
}

void Engine::CompactLists() {
  std::erase_if(startQueue_, [](const Component* c) { return c->destroying_; });
  if (!listsDirty_) return;
  listsDirty_ = false;
  std::erase_if(frameList_, [](const Component* c) { return c->destroying_ || !(c->steps_ & Component::kFrameStep); });
  std::erase_if(stepList_, [](const Component* c) { return c->destroying_ || !(c->steps_ & Component::kPhysicsStep); });
}

void Engine::RunDeferredDestruction() {
  if (!delayed_.empty()) {
    // Due ones go in the order they were asked for; a destruction may ask for more.
    const double now = clock_.time();
    for (size_t i = 0; i < delayed_.size();) {
      if (delayed_[i].object && delayed_[i].due > now) {
        ++i;
        continue;
      }
      Object* due = delayed_[i].object.get();
      delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
      Destroy(due);
    }
  }
  if (!PrepareOneInstance()) StepReload();
  CompactLists();
  for (Scene* scene : {active_.get(), persistent_.get()}) {
    if (!scene->hasDestroyed_) continue;
    // Components destroyed on their own leave their object's list first.
    scene->ForEachObject([](Object& o) {
      std::erase_if(o.components_, [](const auto& c) { return c->destroying_; });
    });
    scene->FreeDestroyed();
  }
  routines_.Collect();
}

void Engine::KeepAcrossLoads(Object& object) {
  Object& root = object.transform().root().object();
  if (&root.scene() == persistent_.get() || root.destroying_) return;
  root.scene().MoveTo(root, *persistent_);
}

// ---- scenes --------------------------------------------------------------------------------

bool Engine::LoadScene(std::string_view name) {
  if (content_->BuildIndex(name) < 0) {
    log::Error("scene \"", name, "\" is not in the build list");
    return false;
  }
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  const auto& scenes = content_->buildScenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) {
    log::Error("no scene with build index ", buildIndex);
    return false;
  }
  return LoadScene(scenes[static_cast<size_t>(buildIndex)]);
}

bool Engine::LoadSceneNow(std::string_view name) {
  const RunningScope scope(this);
  if (content_->BuildIndex(name) < 0) {
    log::Error("scene \"", name, "\" is not in the build list");
    return false;
  }
  pendingScene_.reset();
  if (!SwitchScene(std::string(name))) return false;
  for (const auto& [templateName, count] : askedWhileCreating_)
    while (pool_.instanceCount(templateName) < count && PrepareInstanceOf(templateName)) {
    }
  askedWhileCreating_.clear();
  CompactLists();
  active_->FreeDestroyed();  // parks them
  return true;
}

void Engine::PrepareReload() { reloadWanted_ = true; }

void Engine::StepReload() {
  // Not in the first frames of play, which lay the world's first pieces.
  constexpr long long kFramesBeforeCopy = 30;
  if (!reloadWanted_ || reloadReady() || clock_.frameCount() - loadedAtFrame_ < kFramesBeforeCopy) return;
  if (!spare_) {
    spare_ = std::make_unique<Scene>(*this, active_->name(), active_->buildIndex());
    spareBuild_ = std::make_unique<SceneBuild>(*content_, active_->name(), *spare_);
  }
  ++buildCounts_.reloadSteps;
  if (!spareBuild_->Step()) return;
  const bool failed = spareBuild_->failed();
  spareBuild_.reset();
  if (failed) {  // the reload builds the scene itself, and reports what is wrong
    DiscardSpare();
    reloadWanted_ = false;
  }
}

void Engine::DiscardScene(Scene& scene) {
  std::vector<Object*> roots = scene.roots();
  for (Object* root : roots) DestroyTree(*root);
  CompactLists();
  scene.FreeDestroyed();
}

void Engine::DiscardSpare() {
  spareBuild_.reset();
  if (spare_) DiscardScene(*spare_);
  spare_.reset();
}

bool Engine::SwitchScene(const std::string& name) {
  // Build the new scene fully before touching the old one, so a content error keeps play going.
  std::unique_ptr<Scene> next;
  if (reloadReady() && name == active_->name()) {
    // The copy is what a build now would make; its components take their creation order now.
    next = std::move(spare_);
    next->ForEachObject([&](Object& o) {
      for (const auto& c : o.components()) Register(*c);
    });
  } else {
    next = std::make_unique<Scene>(*this, name, content_->BuildIndex(name));
    std::vector<ContentError> errors;
    if (!content_->BuildScene(name, *next, errors)) {
      for (const auto& e : errors) log::Error(e.ToString());
      log::Error("scene \"", name, "\" was not loaded");
      return false;
    }
  }
  DiscardSpare();
  reloadWanted_ = false;
  loadedAtFrame_ = clock_.frameCount();
  for (auto& s : systems_) s.system->SceneUnloading(*active_);
  std::vector<Object*> roots = active_->roots();
  for (Object* root : roots) DestroyTree(*root);
  CompactLists();
  active_->FreeDestroyed();
  // A reload keeps the pools for the same pieces, and room for as many objects as the last play
  // held, so that play grows no list of the scene; another scene has other ones.
  if (name != active_->name()) {
    pool_.Clear();
  } else {
    next->objects_.reserve(active_->objects_.capacity());
    next->roots_.reserve(active_->roots_.capacity());
  }
  active_ = std::move(next);
  routines_.Collect();
  clock_.MarkSceneLoaded();
  // Everything in the new scene is created in creation order, after all fields are set.
  std::vector<Ref<Component>> created;
  active_->ForEachObject([&](Object& o) {
    for (const auto& c : o.components()) created.emplace_back(c.get());
  });
  askedWhileCreating_.clear();
  creatingScene_ = true;
  for (auto& ref : created)
    if (Component* c = ref.get()) Create(*c);
  creatingScene_ = false;
  // The first frame starts the scene's components from one list while the pieces they lay
  // queue on the other.
  MakeRoom(startScratch_, startQueue_.size());
  prefs_->KeepRoomForNewKeys();
  log::Info("scene \"", name, "\" loaded");
  return true;
}

Object* Engine::Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                            Transform* parent) {
  return BuildTemplate(templateName, parent, [&](Object& root) { root.transform().SetPositionAndRotation(position, rotation); });
}

Object* Engine::InstantiatePrepared(std::string_view templateName, const Vec3& position, const Quat& rotation,
                                    const std::function<void(Object&)>& prepare) {
  return BuildTemplate(templateName, nullptr, [&](Object& root) {
    root.transform().SetPositionAndRotation(position, rotation);
    prepare(root);
  });
}

Object* Engine::Instantiate(std::string_view templateName, Transform* parent) {
  return BuildTemplate(templateName, parent, [](Object&) {});
}

Object* Engine::BuildTemplate(std::string_view templateName, Transform* parent,
                              const std::function<void(Object&)>& place) {
  Scene& scene = parent ? parent->object().scene() : *active_;
  PooledInstance* instance = pool_.TakeIdle(templateName);
  Object* root = nullptr;
  if (instance) {
    root = &pool_.Revive(*instance, scene, parent);
    const bool held = HoldCreation(true);
    for (const PooledInstance::Piece& piece : instance->pieces) {
      piece.type->remake(*piece.component, *piece.type);
    }
    for (const PooledInstance::Part& part : instance->parts)
      for (uint32_t k = 0; k < part.componentCount; ++k) {
        Component& c = *instance->pieces[part.firstComponent + k].component;
        c.object_ = part.object;
        Register(c);
      }
    content_->SetFieldsAgain(*instance);
    HoldCreation(held);
    ++buildCounts_.revived;
  } else {
    std::vector<ContentError> errors;
    PooledInstance record;
    root = content_->Instantiate(templateName, scene, parent, errors, &record);
    if (!root) {
      for (const auto& e : errors) log::Error(e.ToString());
      return nullptr;
    }
    instance = &pool_.Adopt(std::move(record));
    ++buildCounts_.built;
  }
  pool_.KeepOneSpare(templateName);
  place(*root);
  // Created after placing, so OnCreate sees the final pose, in the order of the tree (with what
  // placing added). The list is taken first: a creation may change the tree.
  if (creating_.size() <= creatingDepth_) creating_.push_back(std::make_unique<std::vector<Component*>>());
  std::vector<Component*>& created = *creating_[creatingDepth_];
  created.clear();
  root->GetComponentsInChildren<Component>(created, true);
  ++creatingDepth_;
  for (Component* c : created)
    if (!c->destroying_) Create(*c);
  --creatingDepth_;
  return root;
}

void Engine::PrepareInstances(std::string_view templateName, size_t count) {
  pool_.SetWanted(templateName, count);
  if (creatingScene_) askedWhileCreating_.emplace_back(templateName, count);
}

bool Engine::PrepareOneInstance() {
  const std::string* name = pool_.Short();
  if (!name) return false;
  PrepareInstanceOf(*name);
  return true;
}

bool Engine::PrepareInstanceOf(const std::string& templateName) {
  // Built and destroyed at once, never created: parked when destroyed objects are next freed.
  std::vector<ContentError> errors;
  PooledInstance record;
  Object* root = content_->Instantiate(templateName, *active_, nullptr, errors, &record);
  if (!root) {
    for (const auto& e : errors) log::Error(e.ToString());
    pool_.StopPreparing(templateName);
    return false;
  }
  for (const PooledInstance::Piece& piece : pool_.Adopt(std::move(record)).pieces) piece.component->OnPrepare();
  ++buildCounts_.prepared;
  DestroyTree(*root);
  // Room in the scene and the start lists for every idle piece to come back at once: taking
  // them grows no list.
  const TemplatePool::Totals idle = pool_.idleTotals();
  MakeRoom(active_->objects_, active_->objects_.size() + idle.objects);
  MakeRoom(active_->roots_, active_->roots_.size() + idle.instances + 1);
  MakeRoom(startQueue_, startQueue_.size() + idle.components);
  MakeRoom(startScratch_, idle.components);
  HandleRegistry::MakeRoom(idle.objects + idle.components);
  return true;
}

Object& Engine::CreateObject(std::string name, Transform* parent) {
  return (parent ? parent->object().scene() : *active_).CreateObject(std::move(name), parent);
}

Object* Engine::Find(std::string_view path) const {
  if (Object* o = active_->Find(path)) return o;
  return persistent_->Find(path);
}

Object* Engine::FindWithTag(std::string_view tag) const {
  Object* found = nullptr;
  for (const Scene* scene : {active_.get(), persistent_.get()}) {
    scene->ForEachObject([&](Object& o) {
      if (!found && o.activeInHierarchy() && o.CompareTag(tag)) found = &o;
    });
    if (found) return found;
  }
  return nullptr;
}

void Engine::FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out) const {
  for (const Scene* scene : {active_.get(), persistent_.get()})
    scene->ForEachObject([&](Object& o) {
      if (o.activeInHierarchy() && o.CompareTag(tag)) out.push_back(&o);
    });
}

}  // namespace flipstick

namespace flipstick {

std::vector<ContentError> Engine::CheckContent() {
  std::vector<ContentError> errors = content_->buildListErrors();
  for (const std::string& name : content_->SceneNames()) {
    Scene scratch(*this, name, content_->BuildIndex(name));
    content_->BuildScene(name, scratch, errors);
    DiscardScene(scratch);
  }
  for (const std::string& name : content_->TemplateNames()) {
    Scene scratch(*this, name, -1);
    content_->Instantiate(name, scratch, nullptr, errors);
    DiscardScene(scratch);
  }
  return errors;
}

}  // namespace flipstick
