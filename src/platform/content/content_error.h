#pragma once
#include <string>

namespace flipstick {

// A problem in a content file: which file, where in it (a JSON pointer), and what was expected.
struct ContentError {
  std::string file;
  std::string pointer;
  std::string message;
  std::string ToString() const { return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message; }
};

}  // namespace flipstick
