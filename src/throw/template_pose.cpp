/*
 * Looks up a template's JSON body and copies its stored position, leaving zero wherever data is
 * absent.
 */
#include "throw/template_pose.h"

#include <string>
#include <vector>

#include "platform/content/content_library.h"
#include "platform/scene/engine.h"

namespace flipstick {

Vec3 TemplateRootPosition(Engine& engine, std::string_view templateName) {
  std::vector<ContentError> errors;
  const Json* body = engine.content().Template(templateName, errors);
  Vec3 position{0.0f};
  if (!body || !body->is_object()) return position;
  const auto it = body->find("position");
  if (it == body->end() || !it->is_array()) return position;
  // Each axis stands alone: a short array or a non-numeric entry leaves just that axis at zero.
  for (size_t i = 0; i < 3 && i < it->size(); ++i)
    if ((*it)[i].is_number()) position[static_cast<int>(i)] = (*it)[i].get<float>();
  return position;
}

}  // namespace flipstick
