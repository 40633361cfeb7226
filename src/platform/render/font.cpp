#include "platform/render/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#ifndef __ANDROID__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/app/android_storage.h"
#include "platform/log/log.h"

namespace flipstick {

namespace {

#ifdef __ANDROID__
// Android has no fontconfig: the font ships in the package, unpacked with the content.
std::string FindFont() {
  const auto file = AndroidStorageDir() / "content" / "fonts" / "DejaVuSans-Bold.ttf";
  return std::filesystem::exists(file) ? file.string() : std::string();
}
#else
std::string FindFont() {
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strstr(reinterpret_cast<const char*>(family), "DejaVu Sans"))
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}
#endif

}  // namespace

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {}

GlyphAtlas::~GlyphAtlas() {
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  if (texture_) glDeleteTextures(1, &texture_);
  if (ttfStarted_) TTF_Quit();
}

bool GlyphAtlas::Open() {
  if (TTF_Init() != 0) {
    log::Warning("no text: SDL2_ttf did not start (", TTF_GetError(), ")");
    return false;
  }
  ttfStarted_ = true;
  const std::string file = FindFont();
  if (file.empty()) {
    log::Warning("no text: the font DejaVu Sans Bold was not found (install fonts-dejavu-core)");
    return false;
  }
  TTF_Font* probe = TTF_OpenFont(file.c_str(), 32);
  if (!probe) {
    log::Warning("no text: ", file, " did not open (", TTF_GetError(), ")");
    return false;
  }
  TTF_CloseFont(probe);
  fontFile_ = file;
  return true;
}

int GlyphAtlas::PixelSize(float pixels) { return std::clamp(static_cast<int>(pixels + 0.5f), 6, 400); }

_TTF_Font* GlyphAtlas::Font(int size) {
  auto it = fonts_.find(size);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), size);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[size] = f;
  return f;
}

GlyphAtlas::Metrics GlyphAtlas::metrics(int size) {
  TTF_Font* f = ok() ? Font(size) : nullptr;
  if (!f) return {};
  return {TTF_FontAscent(f), TTF_FontHeight(f), TTF_FontLineSkip(f)};
}

int GlyphAtlas::Kerning(int size, uint32_t previous, uint32_t codepoint) {
  TTF_Font* f = ok() ? Font(size) : nullptr;
  return f ? TTF_GetFontKerningSizeGlyphs32(f, previous, codepoint) : 0;
}

void GlyphAtlas::Clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
  shelfX_ = shelfY_ = kGap;
  shelfHeight_ = 0;
  dirtyMin_ = 0;
  dirtyMax_ = kSize - 1;
  ++generation_;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(int size, uint32_t codepoint) {
  const uint64_t key = static_cast<uint64_t>(size) << 32 | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  TTF_Font* f = ok() ? Font(size) : nullptr;
  if (!f) return nullptr;
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(f, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0) {
    if (codepoint == '?') return nullptr;
    return Get(size, '?');
  }
  g.advance = advance;
  SDL_Surface* rendered = codepoint == ' ' ? nullptr : TTF_RenderGlyph32_Blended(f, codepoint, SDL_Color{255, 255, 255, 255});
  SDL_Surface* s = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (rendered) SDL_FreeSurface(rendered);
  if (s) {
    // Crop to the covered pixels: the bitmap is a whole line tall.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    SDL_LockSurface(s);
    auto alpha = [&](int x, int y) {
      return static_cast<uint8_t>(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] >> 24);
    };
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x)
        if (alpha(x, y)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 >= x0) {
      const int w = x1 - x0 + 1, h = y1 - y0 + 1;
      // Shelf packing with clearance, so neither filtering nor a shadow's blur reads a neighbour.
      if (shelfX_ + w + kGap > kSize) {
        shelfX_ = kGap;
        shelfY_ += shelfHeight_ + kGap;
        shelfHeight_ = 0;
      }
      if (shelfY_ + h + kGap > kSize) {
        log::Info("glyph atlas full: rebuilding it");
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        Clear();
        return Get(size, codepoint);
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels_[static_cast<size_t>(shelfY_ + y) * kSize + static_cast<size_t>(shelfX_ + x)] = alpha(x0 + x, y0 + y);
      g.x = std::min(0, minx) + x0;
      g.y = y0;
      g.width = w;
      g.height = h;
      g.u0 = static_cast<float>(shelfX_) / kSize;
      g.v0 = static_cast<float>(shelfY_) / kSize;
      g.u1 = static_cast<float>(shelfX_ + w) / kSize;
      g.v1 = static_cast<float>(shelfY_ + h) / kSize;
      dirtyMin_ = std::min(dirtyMin_, shelfY_);
      dirtyMax_ = std::max(dirtyMax_, shelfY_ + h);
      shelfX_ += w + kGap;
      shelfHeight_ = std::max(shelfHeight_, h);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  return &glyphs_.emplace(key, g).first->second;
}

GLuint GlyphAtlas::texture() {
  if (!texture_) {
    texture_ = gl::Texture(kSize, kSize, GL_R8, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
    dirtyMin_ = kSize;
    dirtyMax_ = -1;
  }
  if (dirtyMax_ >= dirtyMin_) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyMin_, kSize, dirtyMax_ - dirtyMin_ + 1, GL_RED, GL_UNSIGNED_BYTE,
                    pixels_.data() + static_cast<size_t>(dirtyMin_) * kSize);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirtyMin_ = kSize;
    dirtyMax_ = -1;
  }
  return texture_;
}

}  // namespace flipstick
