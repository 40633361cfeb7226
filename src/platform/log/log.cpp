/*
 * Drops log lines below a process-wide minimum level and sends the rest to logcat on Android or to
 * stderr elsewhere, one call per line.
 */
#include "platform/log/log.h"

#include <cstdio>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace flipstick::log {

namespace {
Level g_minimum = Level::Info;
#ifndef __ANDROID__
const char* Name(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}
#endif
}  // namespace

void SetMinimumLevel(Level level) { g_minimum = level; }

bool Enabled(Level level) { return level >= g_minimum; }

void Write(Level level, std::string_view line) {
  // Checked here as well because Write can be called directly, without the test in Line.
  if (!Enabled(level)) return;
#ifdef __ANDROID__
  // An app's stderr goes nowhere on Android; logcat shows these under the tag "flipstick".
  static constexpr int kPriority[] = {ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, ANDROID_LOG_WARN, ANDROID_LOG_ERROR};
  // The level's number indexes the table, so its entries must follow the order of the Level enum.
  // The length goes with the pointer because a string_view need not end in a null.
  __android_log_print(kPriority[static_cast<int>(level)], "flipstick", "%.*s", static_cast<int>(line.size()), line.data());
#else
  std::fprintf(stderr, "flipstick %s: %.*s\n", Name(level), static_cast<int>(line.size()), line.data());
#endif
}

}  // namespace flipstick::log
