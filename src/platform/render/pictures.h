#pragma once
// Pictures from content/pictures/NAME.png, decoded on first use on the game thread and known
// from then on by a number; their pixels go to the render thread once, which makes the textures.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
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

 private:
  std::filesystem::path dir_;
  std::map<std::string, uint32_t, std::less<>> keys_;
  std::vector<PictureUpload> decoded_;
  uint32_t next_ = 1;
};

}  // namespace flipstick
