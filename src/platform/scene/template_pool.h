#pragma once
// Instances of templates kept for reuse, so that play builds no object trees. Every template
// the engine instantiates gets a record of its tree as built: its objects in build order, their
// parents, names, tags, active flags and local poses, and its components with the content
// fields they were given. When the instance is destroyed whole and unchanged, its objects and
// components are parked here instead of freed; the next Instantiate of that template takes
// them back: objects and components get fresh handles (a Ref to the old instance stays dead),
// every component is constructed anew in its own memory and given its fields again through its
// type's field table, and the engine creates and starts them as it would new ones. An instance
// whose shape changed (an object or component added, a component removed, a part moved out) is
// freed as before (its record goes); a part destroyed on its own (an unused variant) is parked
// with it.
//
// The pools belong to the engine and outlive a reload of the same scene (a restart reuses the
// last play's pieces); loading another scene empties them. Game code asks for instances to be
// ready before they are needed (`Engine::PrepareInstances`); the engine builds them one per
// frame until each pool holds what was asked.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/math.h"
#include "platform/scene/handle.h"

namespace flipstick {

class Component;
class Object;
class Scene;
class Transform;
struct TypeInfo;

struct PooledInstance {
  enum class State : uint8_t {
    Live,       // in play
    Returning,  // destroyed whole this frame: its objects are parked as their memory would be freed
    Idle,       // every object parked: ready for reuse
  };
  struct Part {
    Object* object = nullptr;
    int parent = -1;  // index of the parent part; -1 for the root
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    uint32_t firstComponent = 0;
    uint32_t componentCount = 0;
    bool gone = false;                // destroyed while the rest was live, or returning
    std::unique_ptr<Object> parked;  // owned here while destroyed
  };
  // A component of the instance and the content that set its fields.
  struct Piece {
    Component* component = nullptr;
    const TypeInfo* type = nullptr;
    const nlohmann::json* fields = nullptr;
    int scope = -1;  // the part its references are resolved from
  };

  PooledInstance();
  ~PooledInstance();
  PooledInstance(PooledInstance&&) noexcept;
  PooledInstance& operator=(PooledInstance&&) noexcept;

  std::string templateName;
  State state = State::Live;
  std::vector<Part> parts;  // build order: parents before children, [0] the root
  std::vector<Piece> pieces;  // build order, each part's components together
  size_t parked = 0;

};

class TemplatePool {
 public:
  TemplatePool();
  ~TemplatePool();
  TemplatePool(const TemplatePool&) = delete;
  TemplatePool& operator=(const TemplatePool&) = delete;

  // Takes ownership of the record of a newly built instance and marks its objects.
  PooledInstance& Adopt(PooledInstance record);
  // An idle instance of the template, now live, or null.
  PooledInstance* TakeIdle(std::string_view templateName);

  // From the engine's destruction: `object` (of an instance) is being destroyed.
  void ObjectDestroyed(Object& object);
  // A component of `object` went on its own.
  void ComponentDestroyed(Object& object);
  // `object` leaves its scene for another (kept across loads): its instance is never reused.
  void ObjectMoved(Object& object);
  // Takes a destroyed object of an instance at the end of the frame, instead of freeing it;
  // false when it is not one.
  bool Park(std::unique_ptr<Object>& object);
  // Puts the parked objects of an idle instance back into `scene`, under `parent`, as the
  // template built them, with fresh handles; its components are not yet remade.
  Object& Revive(PooledInstance& instance, Scene& scene, Transform* parent);

  // How many instances of the template to keep (live and idle together): the most asked for.
  void SetWanted(std::string_view templateName, size_t count);
  void StopPreparing(std::string_view templateName);
  // After an Instantiate of the template: a prepared pool left without an idle instance asks for
  // one more, which the engine builds in a later frame. A pool that play outgrows is refilled a
  // piece per frame, up to one more than play has ever held live at once.
  void KeepOneSpare(std::string_view templateName);
  // The name of a template with fewer instances than wanted, or null.
  const std::string* Short() const;
  // Every record and parked object goes (another scene is loading).
  void Clear();

  size_t idleCount(std::string_view templateName) const;
  // Idle instances, their objects and their components, over every template.
  struct Totals {
    size_t instances = 0;
    size_t objects = 0;
    size_t components = 0;
  };
  Totals idleTotals() const;
  size_t instanceCount(std::string_view templateName) const;

 private:
  struct Entry {
    std::vector<std::unique_ptr<PooledInstance>> instances;
    std::vector<PooledInstance*> idle;
    size_t wanted = 0;
  };
  Entry& EntryOf(std::string_view templateName);
  // Whether the instance is still as built, from its root down.
  static bool Intact(const PooledInstance& instance);
  // Gives up an instance that changed: its objects become plain ones and the record goes.
  void Break(PooledInstance& instance);

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace flipstick
