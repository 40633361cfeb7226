/*
 * Rasterises glyphs and their blurred shadows on first use and packs them into shelves of one
 * atlas. A lookup that misses goes through Rasterize, for shadows also Blurred, and then Pack,
 * which queues the pixels and a rectangle until TakeUpdate hands them over. Open must succeed
 * first, because the lookups and measurements depend on the font file it records. When the shelves
 * run out, Clear drops all glyphs and the lookup starts again on an empty atlas.
 */
#include "platform/render/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#ifndef __ANDROID__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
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
  // Fontconfig answers with its closest font even when the wanted one is not installed, so the
  // family name is checked before the file is accepted.
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strstr(reinterpret_cast<const char*>(family), "DejaVu Sans"))
      file = reinterpret_cast<const char*>(path);
    // The path and family strings belong to the match, so the path is copied into `file` before
    // this.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}
#endif

}  // namespace

float GlyphAtlas::ShadowOffset(int size) { return std::max(1.0f, static_cast<float>(size) * 0.05f); }

// The blur stays within 1.5 to 3 pixels: size 20 gives 1.5, size 40 gives 1.6 and size 100 gives
// 3.
float GlyphAtlas::ShadowBlur(int size) { return std::min(std::max(1.5f, ShadowOffset(size) * 0.8f), 3.0f); }

GlyphAtlas::GlyphAtlas() = default;

GlyphAtlas::~GlyphAtlas() {
  // Fonts are closed while SDL2_ttf is still running, so this comes before TTF_Quit.
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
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
  // Recorded only after the trial open worked, because ok() reads a non-empty name as a usable
  // font.
  fontFile_ = file;
  return true;
}

// Rounds to the nearest whole pixel, so 23.5 becomes 24 and 2 becomes 6. The clamp also bounds how
// many sizes can be opened.
int GlyphAtlas::PixelSize(float pixels) { return std::clamp(static_cast<int>(pixels + 0.5f), 6, 400); }

_TTF_Font* GlyphAtlas::Font(int size) {
  auto it = fonts_.find(size);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), size);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so the file is not tried again for every glyph of that
  // size.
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
  // Bitmaps not yet handed over are dropped as well, since their rectangles belong to the old
  // layout.
  staging_.clear();
  uploads_.clear();
  shelfX_ = shelfY_ = kGap;
  shelfHeight_ = 0;
  cleared_ = true;
  // Glyph pointers and texture coordinates handed out earlier are void from here on; the new
  // number is how callers notice.
  ++generation_;
}

bool GlyphAtlas::Rasterize(int size, uint32_t codepoint, Bitmap& out, int& advance) {
  TTF_Font* f = ok() ? Font(size) : nullptr;
  if (!f) return false;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  if (TTF_GlyphMetrics32(f, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
  out = {};
  SDL_Surface* rendered = codepoint == ' ' ? nullptr : TTF_RenderGlyph32_Blended(f, codepoint, SDL_Color{255, 255, 255, 255});
  SDL_Surface* s = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (rendered) SDL_FreeSurface(rendered);
  // A space has no bitmap but still counts as a glyph: its advance is set and its size stays 0.
  if (!s) return true;
  // Crop to the covered pixels: the bitmap is a whole line tall.
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  SDL_LockSurface(s);
  auto alpha = [&](int x, int y) {
    // The pitch is in bytes and a pixel is four of them; in ARGB8888 the top byte is the alpha,
    // which serves as coverage.
    return static_cast<uint8_t>(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] >> 24);
  };
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 >= x0) {
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    // A glyph reaching left of the pen has a negative minx, and its surface starts there: minx =
    // -2 with ink from column 0 gives x = -2.
    out.x = std::min(0, minx) + x0;
    out.y = y0;
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.coverage[static_cast<size_t>(y * out.width + x)] = alpha(x0 + x, y0 + y);
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

GlyphAtlas::Bitmap GlyphAtlas::Blurred(const Bitmap& glyph, int size) {
  // The blur text shadows have always had: the mean of 5 x 5 bilinear reads spread evenly over
  // [-blur, blur]. It is separable; along one axis a read at offset o weighs 1 - |d - o| on
  // the texel d away, so the kernel is the mean of five tents. The bitmap grows by one texel
  // more than the blur reaches, so it fades to nothing inside its own edge.
  const float blur = ShadowBlur(size);
  // The largest blur, 3, gives a margin of 4 and 9 taps, which fits the 16 entries of `kernel`.
  // Raising the limit in ShadowBlur means checking that size again.
  const int margin = static_cast<int>(std::ceil(blur)) + 1;
  const int taps = 2 * margin + 1;
  float kernel[16] = {};
  for (int d = -margin; d <= margin; ++d)
    for (int k = -2; k <= 2; ++k)
      kernel[d + margin] += std::max(0.0f, 1.0f - std::abs(static_cast<float>(d) - static_cast<float>(k) * blur * 0.5f)) / 5.0f;
  const int w = glyph.width, h = glyph.height;
  Bitmap out;
  out.width = w + 2 * margin;
  out.height = h + 2 * margin;
  out.x = glyph.x - margin;
  out.y = glyph.y - margin;
  auto coverage = [&](int x, int y) {  // of the glyph, 0 outside it
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return static_cast<float>(glyph.coverage[static_cast<size_t>(y * w + x)]);
  };
  std::vector<float> rows(static_cast<size_t>(out.width) * static_cast<size_t>(h));  // blurred along x
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < out.width; ++x) {
      float sum = 0.0f;
      // Output column x lies over glyph column x - margin, and tap t reads t - margin further on.
      for (int t = 0; t < taps; ++t) sum += kernel[t] * coverage(x - margin + t - margin, y);
      rows[static_cast<size_t>(y * out.width + x)] = sum;
    }
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float sum = 0.0f;
      for (int t = 0; t < taps; ++t) {
        const int ry = y - margin + t - margin;
        if (ry >= 0 && ry < h) sum += kernel[t] * rows[static_cast<size_t>(ry * out.width + x)];
      }
      out.coverage[static_cast<size_t>(y * out.width + x)] = static_cast<uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
    }
  return out;
}

bool GlyphAtlas::Pack(const Bitmap& b, Glyph& g) {
  g.x = b.x;
  g.y = b.y;
  g.width = b.width;
  g.height = b.height;
  // A blank glyph takes no atlas space and queues no upload.
  if (b.width == 0) return true;
  // Shelf packing with clearance.
  if (shelfX_ + b.width + kGap > kSize) {
    // The shelf is as tall as its tallest bitmap. At shelfX_ = 2040 a bitmap 10 wide would need
    // 2052 texels of 2048, so it opens a new shelf.
    shelfX_ = kGap;
    shelfY_ += shelfHeight_ + kGap;
    shelfHeight_ = 0;
  }
  if (shelfY_ + b.height + kGap > kSize) return false;
  // The offset is the staging size before the pixels are appended, so this must come before the
  // insert.
  uploads_.push_back({shelfX_, shelfY_, b.width, b.height, staging_.size()});
  staging_.insert(staging_.end(), b.coverage.begin(), b.coverage.end());
  g.u0 = static_cast<float>(shelfX_) / kSize;
  g.v0 = static_cast<float>(shelfY_) / kSize;
  g.u1 = static_cast<float>(shelfX_ + b.width) / kSize;
  g.v1 = static_cast<float>(shelfY_ + b.height) / kSize;
  shelfX_ += b.width + kGap;
  shelfHeight_ = std::max(shelfHeight_, b.height);
  return true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(int size, uint32_t codepoint) {
  // Size in the upper half, codepoint in the lower. The map's nodes do not move, so a returned
  // pointer holds until Clear.
  const uint64_t key = static_cast<uint64_t>(size) << 32 | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  Bitmap bitmap;
  Glyph g;
  // A codepoint the font lacks is drawn as a question mark; if that fails too, null ends the
  // recursion.
  if (!Rasterize(size, codepoint, bitmap, g.advance)) return codepoint == '?' || !ok() ? nullptr : Get(size, '?');
  if (!Pack(bitmap, g)) {
    log::Info("glyph atlas full: rebuilding it");
    Clear();
    return Get(size, codepoint);
  }
  return &glyphs_.emplace(key, g).first->second;
}

const GlyphAtlas::Glyph* GlyphAtlas::Shadow(int size, uint32_t codepoint) {
  // The top bit keeps a shadow apart from its glyph; sizes up to 400 do not reach it.
  const uint64_t key = 1ull << 63 | static_cast<uint64_t>(size) << 32 | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  Bitmap bitmap;
  Glyph g;
  if (!Rasterize(size, codepoint, bitmap, g.advance)) return codepoint == '?' || !ok() ? nullptr : Shadow(size, '?');
  if (!Pack(bitmap.width ? Blurred(bitmap, size) : bitmap, g)) {
    log::Info("glyph atlas full: rebuilding it");
    Clear();
    return Shadow(size, codepoint);
  }
  return &glyphs_.emplace(key, g).first->second;
}

void GlyphAtlas::TakeUpdate(AtlasUpdate& out) {
  // A clear that `out` still carries is kept, not overwritten.
  out.clear = out.clear || cleared_;
  cleared_ = false;
  out.rects.swap(uploads_);
  out.coverage.swap(staging_);
  // The swapped-in vectors may hold old contents; emptied, they make the next offsets start at 0.
  uploads_.clear();
  staging_.clear();
}

}  // namespace flipstick
