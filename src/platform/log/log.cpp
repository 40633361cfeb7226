#include "platform/log/log.h"

#include <cstdio>

namespace flipstick::log {

namespace {
Level g_minimum = Level::Info;
const char* Name(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}
}  // namespace

void SetMinimumLevel(Level level) { g_minimum = level; }

void Write(Level level, std::string_view line) {
  if (level < g_minimum) return;
  std::fprintf(stderr, "flipstick %s: %.*s\n", Name(level), static_cast<int>(line.size()), line.data());
}

}  // namespace flipstick::log
