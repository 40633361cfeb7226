#include "platform/render/pictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>

#include "platform/content/content_library.h"
#include "platform/log/log.h"

namespace flipstick {

Pictures::~Pictures() {
  for (auto& [name, p] : pictures_)
    if (p.texture) glDeleteTextures(1, &p.texture);
}

GLuint Pictures::Get(const std::string& name) {
  if (name.empty()) return 0;
  if (auto it = pictures_.find(name); it != pictures_.end()) {
    it->second.askedInFrame = frame_;
    return it->second.texture;
  }
  const std::filesystem::path file = ContentFile(dir_, name, ".png");
  int w = 0, h = 0, n = 0;
  // Rows top first, as the widget quads map v = 0 to the top edge.
  stbi_set_flip_vertically_on_load(0);
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  GLuint t = 0;
  if (!pixels) {
    log::Warning("picture \"", name, "\" is missing from content/pictures or does not decode");
  } else {
    t = gl::Texture(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    stbi_image_free(pixels);
  }
  pictures_.emplace(name, Picture{t, frame_});
  return t;
}

void Pictures::EndFrame(std::string_view scene) {
  if (scene != scene_) {
    scene_ = scene;
    sceneFirstFrame_ = frame_;
  }
  if (frame_++ - sceneFirstFrame_ != kSettleFrames) return;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.askedInFrame >= sceneFirstFrame_ || !it->second.texture) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.texture);
    it = pictures_.erase(it);
  }
}

}  // namespace flipstick
