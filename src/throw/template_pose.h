#pragma once
// The position a template's root is stored with, read without making an instance: the goal and
// the destroy-mode targets take their height and depth from it.
#include <string_view>

#include "core/math.h"

namespace flipstick {

class Engine;

// Zero when the template has no position or cannot be read (the instantiation that follows
// reports the content error).
Vec3 TemplateRootPosition(Engine& engine, std::string_view templateName);

}  // namespace flipstick
