#pragma once
// The values a room carries: room message arguments and custom room properties. Exactly four
// types, as the wire protocol fixes them (docs/protocol.md, "Values").
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace flipstick::net {

using Value = std::variant<int32_t, float, bool, std::string>;
using Properties = std::map<std::string, Value, std::less<>>;

}  // namespace flipstick::net
