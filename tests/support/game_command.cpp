/*
 * Builds the launch command as a list, with the emulator first when one is configured, then joins
 * that same list with single spaces and no quoting.
 */
#include "support/game_command.h"

namespace flipstick::testing {

std::vector<std::string> GameCommand() {
  std::vector<std::string> command;
  // FLIPSTICK_EMULATOR is empty on a native build.
  if (const std::string emulator = FLIPSTICK_EMULATOR; !emulator.empty()) command.push_back(emulator);
  command.emplace_back(FLIPSTICK_BINARY);
  return command;
}

std::string GameCommandLine() {
  std::string line;
  for (const auto& part : GameCommand()) line += (line.empty() ? "" : " ") + part;
  return line;
}

}  // namespace flipstick::testing
