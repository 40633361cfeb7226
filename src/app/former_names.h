#pragma once
#include <string>
#include <vector>

namespace flipstick {
class ComponentTypes;
// The component and field names earlier builds used, still understood by content and by
// automation requests (QA scripts written against them keep working). Enum values are named as
// now in replies. Returns the entries whose current name is not registered (none, in a build
// that is right).
std::vector<std::string> RegisterFormerNames(ComponentTypes& types);
}  // namespace flipstick
