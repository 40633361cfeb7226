/*
 * Hands out a number for a picture name at once, while the decoded pixels queue until TakeDecoded
 * moves them out. Get remembers each name's result, so a picture is decoded and queued once.
 */
#include "platform/render/pictures.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>

#include "platform/content/content_library.h"
#include "platform/log/log.h"

namespace flipstick {

uint32_t Pictures::Get(const std::string& name) {
  if (name.empty()) return 0;
  if (auto it = keys_.find(name); it != keys_.end()) return it->second;
  const std::filesystem::path file = ContentFile(dir_, name, ".png");
  int w = 0, h = 0, n = 0;
  // Rows top first, as the widget quads map v = 0 to the top edge.
  stbi_set_flip_vertically_on_load(0);
  // Asking for 4 channels makes any PNG arrive as RGBA, whatever n reports: 2 x 3 pixels are 24
  // bytes.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  uint32_t key = 0;
  if (!pixels) {
    log::Warning("picture \"", name, "\" is missing from content/pictures or does not decode");
  } else {
    key = next_++;
    PictureUpload& p = decoded_.emplace_back();
    p.key = key;
    p.width = w;
    p.height = h;
    p.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
  }
  // Failures are stored as 0, so they are not retried.
  keys_.emplace(name, key);
  return key;
}

void Pictures::TakeDecoded(std::vector<PictureUpload>& out) {
  for (PictureUpload& p : decoded_) out.push_back(std::move(p));
  decoded_.clear();
}

}  // namespace flipstick
