#pragma once
// Pictures from content/pictures/NAME.png, decoded on first use on the game thread and known
// from then on by a number; their pixels go to the render thread once, which makes the textures.
// A scene's pictures stay for as long as it runs; those another scene left behind (the splash's
// logo, the menu's covers) are released once the new one has settled without them, and load
// again, under a new number, when asked for.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/frame_packet.h"

namespace flipstick {

class Pictures {
 public:
  explicit Pictures(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The picture's key; 0 (and one log line per name) when it is missing or does not decode.
  uint32_t Get(const std::string& name);
  // Moves the pictures decoded since the last call to the end of `out`.
  void TakeDecoded(std::vector<PictureUpload>& out);
  // Once a frame, after the frame's pictures are asked for, with the running scene's name (a
  // restart of the same scene keeps them all). Adds the keys released now to `released`.
  void EndFrame(std::string_view scene, std::vector<uint32_t>& released);

  // Frames a new scene runs before what it has not asked for is released.
  static constexpr int kSettleFrames = 60;

 private:
  struct Picture {
    uint32_t key = 0;  // 0: missing or undecodable, kept so that it is reported once
    long long askedInFrame = 0;
  };
  std::filesystem::path dir_;
  std::map<std::string, Picture, std::less<>> pictures_;
  std::vector<PictureUpload> decoded_;
  uint32_t next_ = 1;
  std::string scene_;
  long long frame_ = 0, sceneFirstFrame_ = 0;
};

}  // namespace flipstick
