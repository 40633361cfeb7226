#pragma once
// Glyphs of the interface font (DejaVu Sans Bold through fontconfig) rasterised by SDL2_ttf
// into one coverage atlas, per pixel size, on first use. A glyph's soft shadow is a glyph of its
// own there: its coverage blurred once when it is packed, so drawing a shadow costs one texture
// read like the glyph itself. Only newly packed bitmaps are kept on the CPU, until they are
// handed to the render thread, which keeps the texture (no GL here).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/render/frame_packet.h"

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
  // Clear texels around each bitmap, so bilinear filtering reads no neighbour.
  static constexpr int kGap = 2;

  // The shadow under text of a pixel size: its shift down and right, and how far its blur
  // reaches, in pixels.
  static float ShadowOffset(int size);
  static float ShadowBlur(int size);

  GlyphAtlas();
  ~GlyphAtlas();
  // False (and one log line) when the font cannot be found; text is then not drawn.
  bool Open();
  bool ok() const { return !fontFile_.empty(); }

  // Sizes are whole pixels, clamped to a sane range.
  static int PixelSize(float pixels);
  const Glyph* Get(int size, uint32_t codepoint);
  // The glyph's shadow: its bitmap reaches past the glyph's by the blur, on every side.
  const Glyph* Shadow(int size, uint32_t codepoint);
  Metrics metrics(int size);
  int Kerning(int size, uint32_t previous, uint32_t codepoint);
  // Moves the bitmaps packed since the last call into `out` (whose vectors it swaps, so their
  // capacity is reused): the render thread writes them into its single-channel texture.
  void TakeUpdate(AtlasUpdate& out);
  // Glyphs may move when the atlas fills and is rebuilt; callers check this between frames.
  unsigned generation() const { return generation_; }

 private:
  // A glyph's covered pixels, cropped; empty for a blank glyph.
  struct Bitmap {
    std::vector<uint8_t> coverage;
    int width = 0, height = 0;
    int x = 0, y = 0;  // as in Glyph
  };
  _TTF_Font* Font(int size);
  // False for a codepoint the font lacks.
  bool Rasterize(int size, uint32_t codepoint, Bitmap& out, int& advance);
  static Bitmap Blurred(const Bitmap& glyph, int size);
  // Packs a bitmap and returns its glyph; false when the atlas is full.
  bool Pack(const Bitmap& bitmap, Glyph& g);
  void Clear();

  std::string fontFile_;
  std::map<int, _TTF_Font*> fonts_;
  std::map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> staging_;
  std::vector<AtlasUpdate::Rect> uploads_;  // offsets into staging_
  int shelfX_ = kGap, shelfY_ = kGap, shelfHeight_ = 0;
  bool cleared_ = true;  // the texture must be zeroed before the next uploads
  unsigned generation_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace flipstick
