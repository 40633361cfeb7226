/*
 * Recycles object trees built from templates. Adopt files the record of a new instance and gives
 * its objects a back pointer to it, through which the destruction calls find their part. When the
 * root is destroyed with its tree unchanged, the instance turns Returning, Park collects its
 * objects, and the last one in makes it Idle; TakeIdle and then Revive put it back in play. A
 * change of shape leads to Break, which cuts the back pointers and drops the record, so Park then
 * refuses those objects and they are freed as plain ones.
 */
#include "platform/scene/template_pool.h"

#include <algorithm>

#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace flipstick {

// Defaulted here because destroying a part's unique_ptr needs the full Object type, which the
// header only forward-declares.
PooledInstance::PooledInstance() = default;
PooledInstance::~PooledInstance() = default;
PooledInstance::PooledInstance(PooledInstance&&) noexcept = default;
PooledInstance& PooledInstance::operator=(PooledInstance&&) noexcept = default;

TemplatePool::TemplatePool() = default;
TemplatePool::~TemplatePool() { Clear(); }

TemplatePool::Entry& TemplatePool::EntryOf(std::string_view templateName) {
  if (auto it = entries_.find(templateName); it != entries_.end()) return it->second;
  return entries_.emplace(std::string(templateName), Entry{}).first->second;
}

// The record moves to the heap so that its address holds while the vector of instances grows: its
// objects keep a raw pointer to it. The entry is looked up first, as the move empties
// record.templateName.
PooledInstance& TemplatePool::Adopt(PooledInstance record) {
  Entry& entry = EntryOf(record.templateName);
  auto owned = std::make_unique<PooledInstance>(std::move(record));
  PooledInstance& instance = *owned;
  for (size_t i = 0; i < instance.parts.size(); ++i) {
    instance.parts[i].object->instance_ = &instance;
    instance.parts[i].object->instancePart_ = static_cast<uint32_t>(i);
  }
  entry.instances.push_back(std::move(owned));
  return instance;
}

// Takes the instance parked last. Its state stays Idle until Revive, which the caller must run
// next to get the objects out of the record.
PooledInstance* TemplatePool::TakeIdle(std::string_view templateName) {
  auto it = entries_.find(templateName);
  if (it == entries_.end() || it->second.idle.empty()) return nullptr;
  PooledInstance* instance = it->second.idle.back();
  it->second.idle.pop_back();
  return instance;
}

// Walks the tree from the root and compares it with the record. The final count catches what the
// walk cannot meet: with 5 parts, one gone and one moved out, 4 are live but 3 are visited.
bool TemplatePool::Intact(const PooledInstance& instance) {
  size_t live = 0;
  for (const auto& part : instance.parts) live += part.gone ? 0 : 1;
  size_t visited = 0;
  bool intact = true;
  auto visit = [&](auto& self, const Object& object, int parent) -> void {
    if (!intact) return;
    if (object.instance_ != &instance || object.destroying_) {
      intact = false;
      return;
    }
    const PooledInstance::Part& part = instance.parts[object.instancePart_];
    if (part.gone || part.parent != parent || object.components_.size() != part.componentCount) {
      intact = false;
      return;
    }
    for (uint32_t k = 0; k < part.componentCount; ++k) {
      const Component* c = object.components_[k].get();
      // Compared by address, so a component replaced by another of the same type still counts as a
      // change.
      if (c != instance.pieces[part.firstComponent + k].component || c->destroying_) {
        intact = false;
        return;
      }
    }
    ++visited;
    for (const Transform* child : object.transform().children()) self(self, child->object(), static_cast<int>(object.instancePart_));
  };
  const Object& root = *instance.parts.front().object;
  if (root.instancePart_ != 0) return false;
  visit(visit, root, -1);
  return intact && visited == live;
}

// Back pointers go before the record they point to, and the idle list lets go before the owning
// vector does. `instance` is dangling once this returns.
void TemplatePool::Break(PooledInstance& instance) {
  // Every part is still in memory: live, destroyed this frame (freed at its end) or parked.
  for (auto& part : instance.parts) {
    part.object->instance_ = nullptr;
    part.parked.reset();
  }
  Entry& entry = EntryOf(instance.templateName);
  std::erase(entry.idle, &instance);
  std::erase_if(entry.instances, [&](const auto& owned) { return owned.get() == &instance; });
}

// Must run before the root is marked destroying_, since Intact rejects a tree with such an object.
// A part other than the root is just marked gone and the instance stays Live.
void TemplatePool::ObjectDestroyed(Object& object) {
  PooledInstance& instance = *object.instance_;
  if (instance.state == PooledInstance::State::Live && object.instancePart_ == 0) {
    if (!Intact(instance)) return Break(instance);
    instance.state = PooledInstance::State::Returning;
  }
  instance.parts[object.instancePart_].gone = true;
}

void TemplatePool::ComponentDestroyed(Object& object) {
  if (object.instance_ && object.instance_->state == PooledInstance::State::Live) Break(*object.instance_);
}

void TemplatePool::ObjectMoved(Object& object) {
  if (object.instance_) Break(*object.instance_);
}

bool TemplatePool::Park(std::unique_ptr<Object>& object) {
  PooledInstance* instance = object->instance_;
  if (!instance) return false;
  PooledInstance::Part& part = instance->parts[object->instancePart_];
  part.parked = std::move(object);
  // Parts destroyed early wait here: of 3 parts, one parked during play makes the count 1, and the
  // other two bring it to 3 after the root has set Returning.
  if (++instance->parked == instance->parts.size() && instance->state == PooledInstance::State::Returning) {
    instance->state = PooledInstance::State::Idle;
    EntryOf(instance->templateName).idle.push_back(instance);
  }
  return true;
}

// Relies on parents coming before children in `parts`: a parent has its child list emptied and its
// active state set before its children attach and read them. Parts destroyed early in the last
// life come back too.
Object& TemplatePool::Revive(PooledInstance& instance, Scene& scene, Transform* parent) {
  instance.state = PooledInstance::State::Live;
  instance.parked = 0;
  for (auto& part : instance.parts) {
    std::unique_ptr<Object> owned = std::move(part.parked);
    Object& o = *owned;
    o.Retrack();
    o.destroying_ = false;
    o.scene_ = &scene;
    o.name_ = part.name;  // assigned, so the names keep their storage
    o.tag_ = part.tag;
    Transform& t = o.transform_;
    t.localPosition_ = part.position;
    t.localRotation_ = part.rotation;
    t.localScale_ = part.scale;
    t.worldDirty_ = true;  // its children come back after it, out of date too
    t.children_.clear();
    Transform* up = part.parent >= 0 ? &instance.parts[static_cast<size_t>(part.parent)].object->transform_ : parent;
    t.parent_ = up;
    o.activeSelf_ = part.active;
    if (up) {
      up->children_.push_back(&t);
      o.activeInHierarchy_ = part.active && up->object().activeInHierarchy_;
    } else {
      scene.roots_.push_back(&o);
      o.activeInHierarchy_ = part.active;
    }
    part.gone = false;
    scene.objects_.push_back(std::move(owned));
  }
  return *instance.parts.front().object;
}

// Requests only raise the number: 3 and then 2 leaves 3. StopPreparing is what sets it back to 0.
void TemplatePool::SetWanted(std::string_view templateName, size_t count) {
  Entry& entry = EntryOf(templateName);
  entry.wanted = std::max(entry.wanted, count);
}

void TemplatePool::StopPreparing(std::string_view templateName) { EntryOf(templateName).wanted = 0; }

void TemplatePool::KeepOneSpare(std::string_view templateName) {
  auto it = entries_.find(templateName);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  // With 2 wanted and both live, this asks for 3. Calling again before the third is built still
  // gives 3, so requests do not pile up.
  if (entry.wanted > 0 && entry.idle.empty()) entry.wanted = std::max(entry.wanted, entry.instances.size() + 1);
}

// Returns the first such name in map order. The pointer is to the map's own key, so it must not be
// used after Clear.
const std::string* TemplatePool::Short() const {
  for (const auto& [name, entry] : entries_)
    if (entry.instances.size() < entry.wanted) return &name;
  return nullptr;
}

// Objects not parked are written to through raw pointers, so they must still be in memory here,
// also when the destructor calls this.
void TemplatePool::Clear() {
  for (auto& [name, entry] : entries_)
    for (auto& instance : entry.instances)
      for (auto& part : instance->parts) {
        if (!part.parked) part.object->instance_ = nullptr;  // live elsewhere (kept across loads)
      }
  entries_.clear();
}

size_t TemplatePool::idleCount(std::string_view templateName) const {
  auto it = entries_.find(templateName);
  return it == entries_.end() ? 0 : it->second.idle.size();
}

TemplatePool::Totals TemplatePool::idleTotals() const {
  Totals totals;
  for (const auto& [name, entry] : entries_)
    for (const PooledInstance* instance : entry.idle) {
      ++totals.instances;
      totals.objects += instance->parts.size();
      totals.components += instance->pieces.size();
    }
  return totals;
}

size_t TemplatePool::instanceCount(std::string_view templateName) const {
  auto it = entries_.find(templateName);
  return it == entries_.end() ? 0 : it->second.instances.size();
}

}  // namespace flipstick
