#pragma once
// One-line logs on stderr. stdout is kept for automation replies, so nothing here writes there.
#include <sstream>
#include <string>
#include <string_view>

namespace flipstick::log {

enum class Level { Debug, Info, Warning, Error };

void Write(Level level, std::string_view line);
void SetMinimumLevel(Level level);
// Whether lines of `level` are written; below the minimum the parts are not even joined, so a
// debug line in a per-contact handler costs no text (and no allocation) in play.
bool Enabled(Level level);

template <class... Parts>
std::string Join(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

template <class... Parts> void Line(Level level, const Parts&... parts) {
  if (Enabled(level)) Write(level, Join(parts...));
}
template <class... Parts> void Debug(const Parts&... parts) { Line(Level::Debug, parts...); }
template <class... Parts> void Info(const Parts&... parts) { Line(Level::Info, parts...); }
template <class... Parts> void Warning(const Parts&... parts) { Line(Level::Warning, parts...); }
template <class... Parts> void Error(const Parts&... parts) { Line(Level::Error, parts...); }

}  // namespace flipstick::log
