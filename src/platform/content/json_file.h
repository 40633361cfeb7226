#pragma once
// The one way the game reads its JSON files (scenes, templates, the build list, the build
// settings, the rewarded-video creatives): comments allowed, and every problem told the same
// way, as a ContentError: the file, the JSON pointer, and what was expected there
// ("ads/sale.json: /colors/top: expected a colour").
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/content_error.h"
#include "platform/content/field_codec.h"

namespace flipstick {

// Parses `path`, named `shown` in errors. A missing or unreadable file and a file that is not
// JSON are errors; callers for whom a missing file is fine test for it first.
std::optional<Json> ReadJsonFile(const std::filesystem::path& path, const std::string& shown,
                                 std::vector<ContentError>& errors);

// Reads typed values out of one parsed file, reporting what is wrong and leaving the target
// as it was: a bad value never replaces a good default.
class JsonReader {
 public:
  enum class Need { Optional, Required };

  JsonReader(std::string file, std::vector<ContentError>& errors) : file_(std::move(file)), errors_(errors) {}

  // False once anything was reported.
  bool ok() const { return ok_; }
  void Fail(const std::string& pointer, const std::string& expected);
  void Check(const std::string& pointer, const std::optional<std::string>& error) {
    if (error) Fail(pointer, *error);
  }

  // Each reads `key` of `object` (at pointer `at`) when present.
  void String(const Json& object, const std::string& at, const char* key, std::string& out, Need need = Need::Optional);
  // A string that must not be empty.
  void Name(const Json& object, const std::string& at, const char* key, std::string& out);
  void Number(const Json& object, const std::string& at, const char* key, float low, float high, float& out,
              Need need = Need::Optional);
  void Color(const Json& object, const std::string& at, const char* key, Vec4& out);
  void Point(const Json& object, const std::string& at, const char* key, Vec2& out);
  // True when `key` is present and an object; a present non-object is reported.
  bool Object(const Json& object, const std::string& at, const char* key);
  // Reports every key not in `keys` ("unknown ..."), so a typo does not pass silently.
  void Known(const Json& object, const std::string& at, std::initializer_list<const char*> keys,
             const char* what = "field");

 private:
  std::string file_;
  std::vector<ContentError>& errors_;
  bool ok_ = true;
};

// The same problems as lines of text, for the settings and creatives that report that way.
void AppendLines(const std::vector<ContentError>& errors, std::vector<std::string>& lines);

}  // namespace flipstick
