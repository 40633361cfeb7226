#pragma once
// What a component header needs to declare its field table and name its enums, without the
// JSON library: the table itself is written in the component's .cpp (component_types.h).
//
//   static void Describe(TypeBuilder<MyComponent>& t);
//   template <> struct EnumNames<MyEnum> { static constexpr std::array values{std::pair{MyEnum::A, "A"}, ...}; };
#include <array>
#include <utility>

namespace flipstick {

template <class T> class TypeBuilder;
template <class E> struct EnumNames;

}  // namespace flipstick
