#pragma once
// Glyphs of the interface font (DejaVu Sans Bold through fontconfig) rasterised by SDL2_ttf
// into one atlas, per pixel size, on first use. Each texel holds two coverages: the glyph's
// (red) and its soft shadow's, the glyph blurred once when it is packed (green), so drawing a
// shadow costs one texture read like the glyph itself.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/render/gl.h"

struct _TTF_Font;

namespace flipstick {

class GlyphAtlas {
 public:
  struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int x = 0, y = 0;  // of the bitmap's top-left from the pen, y down from the line top
    int width = 0, height = 0;
    int advance = 0;
  };
  struct Metrics {
    int ascent = 0, height = 0, lineSkip = 0;
  };

  static constexpr int kSize = 2048;  // texels, square
  // Clear texels between glyphs: room for both neighbours' shadows, so neither reads the other.
  static constexpr int kGap = 8;

  // The shadow under text of a pixel size: its shift down and right, and how far its blur
  // reaches, in pixels; ShadowMargin is the texels around a glyph that its shadow covers.
  static float ShadowOffset(int size);
  static float ShadowBlur(int size);
  static int ShadowMargin(int size);

  GlyphAtlas();
  ~GlyphAtlas();
  // False (and one log line) when the font cannot be found; text is then not drawn.
  bool Open();
  bool ok() const { return !fontFile_.empty(); }

  // Sizes are whole pixels, clamped to a sane range.
  static int PixelSize(float pixels);
  const Glyph* Get(int size, uint32_t codepoint);
  Metrics metrics(int size);
  int Kerning(int size, uint32_t previous, uint32_t codepoint);
  // Uploads newly rasterised glyphs; the texture is two-channel: glyph and shadow coverage.
  GLuint texture();
  // Glyphs may move when the atlas fills and is rebuilt; callers check this between frames.
  unsigned generation() const { return generation_; }

 private:
  _TTF_Font* Font(int size);
  void Clear();
  // Writes the blurred coverage of the glyph packed at (x, y, w, h) into the shadow channel.
  void BakeShadow(int x, int y, int w, int h, int size);

  std::string fontFile_;
  std::map<int, _TTF_Font*> fonts_;
  std::map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  int shelfX_ = kGap, shelfY_ = kGap, shelfHeight_ = 0;
  int dirtyMin_ = kSize, dirtyMax_ = -1;  // rows to upload
  GLuint texture_ = 0;
  unsigned generation_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace flipstick
