#include "platform/render/pictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>

#include "platform/content/content_library.h"
#include "platform/log/log.h"

namespace flipstick {

Pictures::~Pictures() {
  for (auto& [name, t] : textures_)
    if (t) glDeleteTextures(1, &t);
}

GLuint Pictures::Get(const std::string& name) {
  if (name.empty()) return 0;
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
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
  textures_.emplace(name, t);
  return t;
}

}  // namespace flipstick
