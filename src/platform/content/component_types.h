#pragma once
// The registry of component types content can name. Each type lists its fields and its
// callable operations once, in a static Describe(TypeBuilder<T>&):
//
//   static void Describe(TypeBuilder<SplashLogo>& t) {
//     t.Field("background", &SplashLogo::background).Field("logo", &SplashLogo::logo);
//   }
//
// Content loading, --check-content, button bindings and automation reads all use this table.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/content/field_codec.h"
#include "platform/scene/component.h"

namespace flipstick {

struct FieldInfo {
  std::string name;
  std::function<std::optional<std::string>(Component&, const Json&, RefResolver&)> decode;
  std::function<Json(const Component&)> encode;
};

// A member with heap storage (a field's text or list, see FieldStorage, or a private list the
// component fills itself): around a remake, the old component's storage goes to the new one's
// empty member, so that filling it again allocates nothing. Its value is not kept.
struct KeptStorage {
  std::function<void(Component&)> keep;
  std::function<void(Component&)> give;
};

namespace detail {
// One kept storage per member and type: remakes run one at a time, each hands it straight back.
template <class T, class Storage, class Of> KeptStorage KeepingOf(Of of) {
  auto kept = std::make_shared<Storage>();
  return {[of, kept](Component& c) { *kept = std::move(of(static_cast<T&>(c))); },
          [of, kept](Component& c) {
            Storage& fresh = of(static_cast<T&>(c));
            if (fresh.empty()) {
              kept->clear();
              fresh = std::move(*kept);
            }
            *kept = Storage();
          }};
}
}  // namespace detail

// An operation content can bind to (button clicks): no argument, or one int, float or string.
struct CallInfo {
  enum class Arg { None, Int, Float, String };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(Component&, const Json&)> invoke;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> make;
  // Destroys the component and constructs a default one in its memory (a pooled instance's
  // reuse); the new one has a fresh handle and the state of a new component.
  void (*remake)(Component&, const TypeInfo&) = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<CallInfo> calls;
  std::vector<KeptStorage> keptStorage;

  // Names a field had in earlier builds (see ComponentTypes::AddFormerName).
  std::map<std::string, std::string, std::less<>> formerFields;

  const FieldInfo* Field(std::string_view field) const {
    for (const auto& f : fields)
      if (f.name == field) return &f;
    if (auto it = formerFields.find(field); it != formerFields.end() && it->second != field) return Field(it->second);
    return nullptr;
  }
  const CallInfo* Call(std::string_view call) const {
    for (const auto& c : calls)
      if (c.name == call) return &c;
    return nullptr;
  }
};

template <class T> class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class V> TypeBuilder& Field(std::string name, V T::*member) {
    info_.fields.push_back(FieldInfo{
        std::move(name),
        [member](Component& c, const Json& j, RefResolver& r) {
          return FieldCodec<V>::Decode(j, static_cast<T&>(c).*member, r);
        },
        [member](const Component& c) { return FieldCodec<V>::Encode(static_cast<const T&>(c).*member); }});
    KeepFieldStorage(member);
    return *this;
  }

  // A field whose decoded value must also pass `check`, which returns what was expected when it
  // does not (a value the game cannot run with, such as a zero size it divides by).
  template <class V, class Check> TypeBuilder& Field(std::string name, V T::*member, Check check) {
    info_.fields.push_back(FieldInfo{
        std::move(name),
        [member, check](Component& c, const Json& j, RefResolver& r) -> std::optional<std::string> {
          V value = static_cast<T&>(c).*member;
          if (auto err = FieldCodec<V>::Decode(j, value, r)) return err;
          if (auto err = check(value)) return err;
          static_cast<T&>(c).*member = std::move(value);
          return std::nullopt;
        },
        [member](const Component& c) { return FieldCodec<V>::Encode(static_cast<const T&>(c).*member); }});
    KeepFieldStorage(member);
    return *this;
  }
  // A private list the component fills itself (not a field): a pooled instance's reuse keeps
  // its storage, so refilling it allocates nothing.
  template <class X> TypeBuilder& KeepStorage(std::vector<X> T::*member) {
    info_.keptStorage.push_back(detail::KeepingOf<T, std::vector<X>>([member](T& t) -> std::vector<X>& { return t.*member; }));
    return *this;
  }
  TypeBuilder& Call(std::string name, void (T::*fn)()) {
    info_.calls.push_back({std::move(name), CallInfo::Arg::None, [fn](Component& c, const Json&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& Call(std::string name, void (T::*fn)(int)) {
    info_.calls.push_back({std::move(name), CallInfo::Arg::Int,
                           [fn](Component& c, const Json& a) { (static_cast<T&>(c).*fn)(a.get<int>()); }});
    return *this;
  }
  TypeBuilder& Call(std::string name, void (T::*fn)(float)) {
    info_.calls.push_back({std::move(name), CallInfo::Arg::Float,
                           [fn](Component& c, const Json& a) { (static_cast<T&>(c).*fn)(a.get<float>()); }});
    return *this;
  }
  TypeBuilder& Call(std::string name, void (T::*fn)(const std::string&)) {
    info_.calls.push_back({std::move(name), CallInfo::Arg::String,
                           [fn](Component& c, const Json& a) { (static_cast<T&>(c).*fn)(a.get<std::string>()); }});
    return *this;
  }

 private:
  template <class V> void KeepFieldStorage(V T::*member) {
    if constexpr (HasFieldStorage<V>) {
      using Storage = std::remove_reference_t<decltype(FieldStorage<V>::Of(std::declval<V&>()))>;
      info_.keptStorage.push_back(
          detail::KeepingOf<T, Storage>([member](T& t) -> Storage& { return FieldStorage<V>::Of(t.*member); }));
    }
  }

  TypeInfo& info_;
};

class ComponentTypes {
 public:
  // Registers T under `name`; T needs a default constructor and a static Describe.
  template <class T> void Register(std::string name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = std::type_index(typeid(T));
    info->make = [] { return std::make_unique<T>(); };
    info->remake = [](Component& c, const TypeInfo& type) {
      T* t = static_cast<T*>(&c);
      for (const KeptStorage& k : type.keptStorage) k.keep(c);
      std::destroy_at(t);
      std::construct_at(t);
      for (const KeptStorage& k : type.keptStorage) k.give(c);
    };
    TypeBuilder<T> builder(*info);
    T::Describe(builder);
    byType_[info->type] = info.get();
    byName_[info->name] = std::move(info);
  }

  const TypeInfo* Find(std::string_view name) const {
    if (auto it = byName_.find(name); it != byName_.end()) return it->second.get();
    if (auto it = formerNames_.find(name); it != formerNames_.end()) return it->second;
    return nullptr;
  }

  // Names of earlier builds, still understood where a type or field is named (content files
  // and automation requests), so scripts and files written against them keep working. Replies
  // and --check-content use the current names.
  // Each returns false when the current name is not registered.
  bool AddFormerName(std::string former, std::string_view current) {
    const TypeInfo* type = Find(current);
    if (type) formerNames_[std::move(former)] = type;
    return type != nullptr;
  }
  bool AddFormerField(std::string_view type, std::string former, std::string current) {
    auto it = byName_.find(type);
    if (it == byName_.end() || !it->second->Field(current)) return false;
    it->second->formerFields[std::move(former)] = std::move(current);
    return true;
  }
  const TypeInfo* Of(const Component& c) const {
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : it->second;
  }
  std::string NameOf(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? std::string(type.name()) : it->second->name;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, info] : byName_) names.push_back(name);
    return names;
  }

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::string, const TypeInfo*, std::less<>> formerNames_;
  std::map<std::type_index, TypeInfo*> byType_;
};

}  // namespace flipstick
