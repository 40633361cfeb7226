#pragma once
// The command line that starts the game under test: the built binary, run through the emulator
// when the tests were cross-built for another architecture (cmake/aarch64-linux-gnu.cmake).
#include <string>
#include <vector>

namespace flipstick::testing {

// Program and leading arguments, ready for execv (the game's own arguments go after them).
std::vector<std::string> GameCommand();
// The same, joined with spaces for std::system (no part contains spaces or shell characters).
std::string GameCommandLine();

}  // namespace flipstick::testing
