#pragma once
// The engine: clocks, input, preferences, scenes, routines and systems, and the frame loop.
//
// One frame (RunFrame), in this order:
//   1. input sampled (queued pointer and key events applied);
//   2. service events delivered (systems' DeliverEvents: network, ads);
//   3. the physics steps due by the clock's accumulator, each: OnPhysicsStep of every started
//      component, the systems' PhysicsStep (world step, then contact and trigger callbacks),
//      then routines waiting for a physics step;
//   4. OnStart of components created since the last frame (and of any they create);
//   5. OnFrame of every started component;
//   6. routines waiting for a frame or for seconds;
//   7. systems' LateFrame;
//   8. deferred destruction: delayed destroys that came due, then memory of destroyed objects
//      (template instances go back to their pool: template_pool.h); at most one instance that
//      a pool lacks is built;
//   9. a requested scene load;
//  10. render (systems' Render).
// Within a phase, components run in creation order, so runs with one seed reproduce.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/math.h"
#include "platform/clock/clock.h"
#include "platform/input/input.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene.h"
#include "platform/scene/system.h"
#include "platform/scene/template_pool.h"

namespace flipstick {

class ComponentTypes;
struct ContentError;
class ContentLibrary;
class SceneBuild;

struct EngineConfig {
  std::filesystem::path contentDir;
  Vec2 screenSize{1080.0f, 2340.0f};
  std::unique_ptr<Preferences> prefs;  // in memory when absent
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Clock& clock() { return clock_; }
  Input& input() { return input_; }
  Preferences& prefs() { return *prefs_; }
  RoutineScheduler& routines() { return routines_; }
  ComponentTypes& types() { return *types_; }
  ContentLibrary& content() { return *content_; }
  Vec2 screenSize() const { return screenSize_; }
  void set_screenSize(Vec2 size) { screenSize_ = size; }

  // Scenes.
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // Requests a load by name; it takes effect at the end of the frame. False for a scene that
  // is not in the build list (nothing changes).
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Loads at once, outside the frame loop (start-up, tools, tests). False on a content error.
  // The instances the new scene asks to keep at hand as it is created are built here too, so
  // that its first frame builds none.
  bool LoadSceneNow(std::string_view name);
  const std::optional<std::string>& pendingScene() const { return pendingScene_; }
  // Builds a copy of the active scene a step per frame (from half a second after the load, once
  // the pools hold what was asked), left uncreated, so that loading the same scene again (a restart) swaps the copy in instead
  // of building the scene in that frame. Asked by each load that wants it: any load drops it.
  void PrepareReload();
  // Whether a copy of the active scene is built and waiting.
  bool reloadReady() const { return spare_ && !spareBuild_; }

  // Objects.
  Object* Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                      Transform* parent = nullptr);
  // At the template's own local pose under `parent`.
  Object* Instantiate(std::string_view templateName, Transform* parent = nullptr);
  // As the first, with `prepare` run on the placed root before any of its components is
  // created (a network object's view id and owner, which OnCreate steps read).
  Object* InstantiatePrepared(std::string_view templateName, const Vec3& position, const Quat& rotation,
                              const std::function<void(Object&)>& prepare);
  Object& CreateObject(std::string name, Transform* parent = nullptr);
  // Keeps `count` instances of the template at hand (in play or pooled, together), built one
  // per frame from the next frame on, so that instantiating them in play builds nothing.
  // Kept while the same scene reloads; another scene starts without.
  void PrepareInstances(std::string_view templateName, size_t count);
  TemplatePool& templatePool() { return pool_; }
  // What the engine made so far, for benchmarks that tell what a frame did: template instances
  // built from content (in play, or prepared for a pool) and taken back from a pool, and the
  // steps of building a copy of the scene for a reload (PrepareReload).
  struct BuildCounts {
    uint64_t built = 0;
    uint64_t prepared = 0;
    uint64_t revived = 0;
    uint64_t reloadSteps = 0;
  };
  const BuildCounts& buildCounts() const { return buildCounts_; }
  // Gone at once for every lookup and weak reference; memory is freed at the end of the frame.
  void Destroy(Object* object);
  // After `delaySeconds` of scaled game time.
  void Destroy(Object* object, float delaySeconds);
  void Destroy(Component* component);
  // Moves a root object (or the root of the given object) into the persistent scene.
  void KeepAcrossLoads(Object& object);

  // Lookups over the active scene, then the persistent one.
  Object* Find(std::string_view path) const;
  Object* FindWithTag(std::string_view tag) const;
  void FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out) const;
  template <class T> T* FindObjectOfType(bool includeInactive = false) const;
  template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;

  // The engine whose frame, scene load or application event is running, else null. Links
  // published for a scene (the match, the room) are kept per engine through it, so several
  // engines in one process (the peers of a test room) each reach their own.
  static Engine* Running();

  // The frame loop.
  void RunFrame(float rawDelta);
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Systems.
  template <class T> T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systems_.push_back({std::type_index(typeid(T)), std::move(system)});
    return raw;
  }
  template <class T> T* system() const {
    for (const auto& s : systems_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.system.get());
    return nullptr;
  }

  // Builds every scene and template in the content folder into a scratch scene, creating
  // nothing, and returns every error found (--check-content).
  std::vector<ContentError> CheckContent();

  // Called by objects and the content loader.
  // While held, OnCreate is postponed: content sets every field before anything is created.
  bool HoldCreation(bool hold) {
    const bool previous = holdCreation_;
    holdCreation_ = hold;
    return previous;
  }
  void Register(Component& component);
  void Create(Component& component);
  void ObjectActivated(Object& object);
  void ObjectDeactivated(Object& object);
  void ComponentEnabled(Component& component);

 private:
  Object* BuildTemplate(std::string_view templateName, Transform* parent, const std::function<void(Object&)>& place);
  static void InsertBySerial(std::vector<Component*>& list, Component* c);
  void RunStarts();
  void RunPhysicsStep();
  void RunFrameSteps();
  void DestroyTree(Object& object);
  void DestroyComponentNow(Component& component);
  void Unlist(Component& component);
  void CompactLists();
  void RunDeferredDestruction();
  bool PrepareOneInstance();
  bool PrepareInstanceOf(const std::string& templateName);
  void StepReload();
  void DiscardSpare();
  void DiscardScene(Scene& scene);
  bool SwitchScene(const std::string& name);
  template <class Fn> void ForEachLiveComponent(Fn&& fn);

  Clock clock_;
  Input input_;
  RoutineScheduler routines_{clock_};
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<ComponentTypes> types_;
  std::unique_ptr<ContentLibrary> content_;
  Vec2 screenSize_;
  TemplatePool pool_;  // before the scenes: parked objects outlive them
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::optional<std::string> pendingScene_;
  bool reloadWanted_ = false;
  // While a scene's objects are created: what they asked to keep at hand (PrepareInstances).
  bool creatingScene_ = false;
  std::vector<std::pair<std::string, size_t>> askedWhileCreating_;
  long long loadedAtFrame_ = 0;
  std::unique_ptr<Scene> spare_;             // a copy of the active scene, for a reload
  std::unique_ptr<SceneBuild> spareBuild_;  // while the copy is being built
  bool quitRequested_ = false;
  bool holdCreation_ = false;

  uint64_t nextSerial_ = 1;
  BuildCounts buildCounts_;
  std::vector<Component*> startQueue_;
  std::vector<Component*> startScratch_;
  std::vector<Component*> frameList_;  // started components, by serial
  std::vector<Component*> stepList_;
  bool listsDirty_ = false;
  // The components of instances being created, one list per nesting level, kept for their storage.
  std::vector<std::unique_ptr<std::vector<Component*>>> creating_;
  size_t creatingDepth_ = 0;
  struct DelayedDestroy {
    Ref<Object> object;
    double due;
  };
  std::vector<DelayedDestroy> delayed_;
  struct SystemEntry {
    std::type_index type;
    std::unique_ptr<EngineSystem> system;
  };
  std::vector<SystemEntry> systems_;
};

template <class T> T* Engine::FindObjectOfType(bool includeInactive) const {
  for (const Scene* scene : {active_.get(), persistent_.get()}) {
    T* found = nullptr;
    scene->ForEachObject([&](Object& o) {
      if (!found && (includeInactive || o.activeInHierarchy())) found = o.GetComponent<T>();
    });
    if (found) return found;
  }
  return nullptr;
}

template <class T> void Engine::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  for (const Scene* scene : {active_.get(), persistent_.get()})
    scene->ForEachObject([&](Object& o) {
      if (includeInactive || o.activeInHierarchy()) o.GetComponents<T>(out);
    });
}

}  // namespace flipstick
