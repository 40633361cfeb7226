#pragma once
// The component that makes an object known to every peer of a room under one view id. Room
// messages addressed to the view run the handlers its object's components registered under
// the message's name; the motion of the object travels through the hooks of the components it
// observes. A scene view has its id in content (1..99999); a network object gets its id and
// owner from the room before any of its components' OnCreate runs, so they can read them there.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/content/describe.h"
#include "platform/network/wire/value.h"
#include "platform/room/motion_stream.h"
#include "platform/scene/component.h"

namespace flipstick {

class NetworkView : public Component {
 public:
  static constexpr int kMaxArguments = 4;

  int viewID = 0;
  bool isMine = false;     // this peer writes its motion (the owner; the master for room objects)
  int ownerActor = 0;      // the actor that owns it; 0 for room-owned and scene views
  bool roomOwned = false;  // made by the master client for the room

  static void Describe(TypeBuilder<NetworkView>& t);

  // Registers `handler` (a member of `owner`, 0..4 arguments of int, float, bool or string)
  // for room messages named `name`. A message whose arguments do not match it in number and
  // type is dropped with a debug line: a peer of another build, never a crash.
  template <class C, class... Args> void On(std::string name, C* owner, void (C::*handler)(Args...));

  // The object's motion: each observer writes its part when this peer controls the object
  // and reads it on the others, in the order they were added.
  void Observe(Component* observer, std::function<void(MotionStream&)> serialize);

  // Runs the handlers of `name`; false when none took the arguments.
  bool Dispatch(std::string_view name, const std::vector<net::Value>& arguments);
  // Writes the record of every live observer.
  std::string WriteMotion();
  // False when the record does not fit what the observers read.
  bool ReadMotion(std::string_view bytes);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  struct Handler {
    std::string name;
    Ref<Component> owner;
    std::function<bool(const std::vector<net::Value>&)> call;
  };
  struct Observer {
    Ref<Component> owner;
    std::function<void(MotionStream&)> serialize;
  };

  template <class T> static const std::decay_t<T>* Arg(const net::Value& v);

  std::vector<Handler> handlers_;
  std::vector<Observer> observers_;
};

template <class T> const std::decay_t<T>* NetworkView::Arg(const net::Value& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, int>) return std::get_if<int32_t>(&v);
  else if constexpr (std::is_same_v<D, float>) return std::get_if<float>(&v);
  else if constexpr (std::is_same_v<D, bool>) return std::get_if<bool>(&v);
  else {
    static_assert(std::is_same_v<D, std::string>, "room message arguments are int, float, bool or string");
    return std::get_if<std::string>(&v);
  }
}

template <class C, class... Args> void NetworkView::On(std::string name, C* owner, void (C::*handler)(Args...)) {
  static_assert(sizeof...(Args) <= kMaxArguments, "room messages carry at most four arguments");
  Handler h;
  h.name = std::move(name);
  h.owner = owner;
  Ref<Component> weak = owner;
  h.call = [weak, handler](const std::vector<net::Value>& args) {
    if (args.size() != sizeof...(Args)) return false;
    C* self = static_cast<C*>(weak.get());
    if (!self) return false;
    return [&]<size_t... I>(std::index_sequence<I...>) {
      const std::tuple<const std::decay_t<Args>*...> typed{Arg<Args>(args[I])...};
      if (((std::get<I>(typed) == nullptr) || ...)) return false;
      (self->*handler)(*std::get<I>(typed)...);
      return true;
    }(std::index_sequence_for<Args...>{});
  };
  handlers_.push_back(std::move(h));
}

}  // namespace flipstick
