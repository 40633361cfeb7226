#pragma once
// Pictures from content/pictures/NAME.png, loaded on first use into textures. A scene's
// pictures stay for as long as it runs; those another scene left behind are released once the
// new one has settled without them (the splash's logo, the menu's covers), and load again when
// asked for.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/render/gl.h"

namespace flipstick {

class Pictures {
 public:
  explicit Pictures(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~Pictures();
  // 0 (and one log line per name) when the picture is missing or does not decode.
  GLuint Get(const std::string& name);
  // Once a frame, with the running scene's name (a restart of the same scene keeps them all).
  void EndFrame(std::string_view scene);

  // Frames a new scene runs before what it has not asked for is released.
  static constexpr int kSettleFrames = 60;

 private:
  struct Picture {
    GLuint texture = 0;  // 0: missing or undecodable, kept so that it is reported once
    long long askedInFrame = 0;
  };
  std::filesystem::path dir_;
  std::map<std::string, Picture, std::less<>> pictures_;
  std::string scene_;
  long long frame_ = 0, sceneFirstFrame_ = 0;
};

}  // namespace flipstick
