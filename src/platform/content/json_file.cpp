/*
 * Parses a file into a JSON tree, from which a JsonReader then copies single values into the
 * caller's variables. Problems are added to the caller's error list and reading can go on after
 * one, so a single pass can report several. A reader's failures all go through Fail, after which
 * ok() stays false.
 */
#include "platform/content/json_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace flipstick {

std::optional<Json> ReadJsonFile(const std::filesystem::path& path, const std::string& shown,
                                 std::vector<ContentError>& errors) {
  // Only a regular file: a folder or a device (a FIFO would block the read) is refused.
  std::error_code ec;
  // With an error code, these calls report failure without throwing. A missing path passes this
  // test and is reported when the stream fails to open.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    errors.push_back({shown, "", "expected a file; this is a folder or a device"});
    return std::nullopt;
  }
  std::ifstream in(path);
  if (!in) {
    errors.push_back({shown, "", "expected a readable file; it is missing"});
    return std::nullopt;
  }
  try {
    // The true lets the parser throw, which gives the catch below a message to pass on.
    return Json::parse(in, nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    errors.push_back({shown, "", std::string("expected valid JSON (") + e.what() + ")"});
    return std::nullopt;
  }
}

void JsonReader::Fail(const std::string& pointer, const std::string& expected) {
  errors_.push_back({file_, pointer, expected});
  ok_ = false;
}

void JsonReader::String(const Json& o, const std::string& at, const char* key, std::string& out, Need need) {
  // Tested before any o[key]: on a const object, operator[] does not insert a missing key, its
  // behaviour is undefined. An absent optional key leaves `out` alone and is no error.
  if (!o.contains(key)) {
    if (need == Need::Required) Fail(at + "/" + key, "expected a string (required)");
    return;
  }
  if (!o[key].is_string()) return Fail(at + "/" + key, "expected a string");
  out = o[key].get<std::string>();
}

void JsonReader::Name(const Json& o, const std::string& at, const char* key, std::string& out) {
  if (!o.contains(key)) return;
  const Json& v = o[key];
  // The type is tested first because get<std::string>() throws on a value that is not a string.
  if (!v.is_string() || v.get<std::string>().empty()) return Fail(at + "/" + key, "expected a non-empty string");
  out = v.get<std::string>();
}

void JsonReader::Number(const Json& o, const std::string& at, const char* key, float low, float high, float& out,
                        Need need) {
  if (!o.contains(key)) {
    if (need == Need::Required) Fail(at + "/" + key, "expected a number (required)");
    return;
  }
  const Json& v = o[key];
  // Both ends are allowed: with 0 to 1, 1 passes and 1.5 fails. The comparison is made in double,
  // before the value is narrowed to float.
  if (!v.is_number() || v.get<double>() < low || v.get<double>() > high) {
    std::ostringstream what;
    what << "expected a number from " << low << " to " << high;
    return Fail(at + "/" + key, what.str());
  }
  out = v.get<float>();
}

void JsonReader::Color(const Json& o, const std::string& at, const char* key, Vec4& out) {
  if (o.contains(key)) Check(at + "/" + key, detail::DecodeColor(o[key], out));
}

void JsonReader::Point(const Json& o, const std::string& at, const char* key, Vec2& out) {
  if (o.contains(key)) Check(at + "/" + key, detail::DecodeFloats<2>(o[key], out));
}

// False means absent or of the wrong type; only the wrong type also turns ok() false.
bool JsonReader::Object(const Json& o, const std::string& at, const char* key) {
  if (!o.contains(key)) return false;
  if (o[key].is_object()) return true;
  Fail(at + "/" + key, "expected an object");
  return false;
}

void JsonReader::Known(const Json& o, const std::string& at, std::initializer_list<const char*> keys, const char* what) {
  for (const auto& [key, value] : o.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
      Fail(at + "/" + key, std::string("unknown ") + what);
}

void AppendLines(const std::vector<ContentError>& errors, std::vector<std::string>& lines) {
  for (const ContentError& e : errors) lines.push_back(e.ToString());
}

}  // namespace flipstick
