/*
 * Decodes a colour given as hex text or as an array, writing the target only once the whole value
 * has proved good.
 */
#include "platform/content/field_codec.h"

namespace flipstick::detail {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> DecodeColor(const Json& j, Vec4& v) {
  constexpr const char* kExpected = "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"";
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return kExpected;
    if (s[0] != '#') return kExpected;
    float parts[4] = {1, 1, 1, 1};
    // Two digits make one channel: "#FF8000" fills parts 0 to 2 with 1, 128/255 and 0, while alpha
    // keeps its starting 1.
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
      const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return kExpected;
      parts[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = Vec4(parts[0], parts[1], parts[2], parts[3]);
    return std::nullopt;
  }
  // DecodeFloats writes as it goes, so it fills a local first; three items leave alpha at 1.
  Vec4 out{1.0f};
  if (DecodeFloats<4>(j, out, 3)) return kExpected;
  v = out;
  return std::nullopt;
}

}  // namespace flipstick::detail
