#include "support/game_command.h"

namespace flipstick::testing {

namespace {

std::vector<std::string> Emulated(const char* binary) {
  std::vector<std::string> command;
  // FLIPSTICK_EMULATOR is empty on a native build.
  if (const std::string emulator = FLIPSTICK_EMULATOR; !emulator.empty()) command.push_back(emulator);
  command.emplace_back(binary);
  return command;
}

}  // namespace

std::vector<std::string> GameCommand() { return Emulated(FLIPSTICK_BINARY); }

std::vector<std::string> ServerCommand() { return Emulated(FLIPSTICK_SERVER_BINARY); }

std::string GameCommandLine() {
  std::string line;
  for (const auto& part : GameCommand()) line += (line.empty() ? "" : " ") + part;
  return line;
}

}  // namespace flipstick::testing
