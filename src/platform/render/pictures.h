#pragma once
// Pictures from content/pictures/NAME.png, loaded on first use into textures.
#include <filesystem>
#include <map>
#include <string>

#include "platform/render/gl.h"

namespace flipstick {

class Pictures {
 public:
  explicit Pictures(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~Pictures();
  // 0 (and one log line per name) when the picture is missing or does not decode.
  GLuint Get(const std::string& name);

 private:
  std::filesystem::path dir_;
  std::map<std::string, GLuint, std::less<>> textures_;
};

}  // namespace flipstick
