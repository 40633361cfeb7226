#pragma once
// A scene that extends another: {"extends": "Gameplay1", "environment": {...}, "objects": [...]}
// is the base scene with these objects merged in, so a variant (the online scene of a mode)
// keeps only what differs and follows every later change of its base.
//   - An object whose name matches one of the same level of the base (the first such) is merged
//     into it: its keys replace the base's; its components are merged by type (fields replace
//     those of the base's first component of that type, a new type is added at the end); its
//     children are merged the same way, level by level. {"name": "X", "remove": true} drops X.
//   - Any other object is added after the base's objects of that level, or, with
//     "before": "Sibling", ahead of that object of the base (so that it draws under it).
//   - "environment" keys replace the base's.
// "extends" may also list several scenes: the first is the base, and each later one (a part
// several scenes share, kept in a folder of content/scenes so that it is not a scene of its
// own) is merged into it in turn, before the extending file.
#include <string>
#include <vector>

#include "platform/content/content_error.h"
#include "platform/content/field_codec.h"

namespace flipstick {

// `extension` (the file `file`) merged into `base`; problems of the extension's shape go to
// `errors`, and the parts that had them are left out.
Json ExtendScene(const Json& base, const Json& extension, const std::string& file, std::vector<ContentError>& errors);

}  // namespace flipstick
