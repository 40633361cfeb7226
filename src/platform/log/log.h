#pragma once
// One-line logs on stderr. stdout is kept for automation replies, so nothing here writes there.
#include <sstream>
#include <string>
#include <string_view>

namespace flipstick::log {

enum class Level { Debug, Info, Warning, Error };

void Write(Level level, std::string_view line);
void SetMinimumLevel(Level level);

template <class... Parts>
std::string Join(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

template <class... Parts> void Debug(const Parts&... parts) { Write(Level::Debug, Join(parts...)); }
template <class... Parts> void Info(const Parts&... parts) { Write(Level::Info, Join(parts...)); }
template <class... Parts> void Warning(const Parts&... parts) { Write(Level::Warning, Join(parts...)); }
template <class... Parts> void Error(const Parts&... parts) { Write(Level::Error, Join(parts...)); }

}  // namespace flipstick::log
