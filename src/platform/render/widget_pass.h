#pragma once
// Draws the widget trees of every canvas over the frame: shapes (rectangles, rounded
// rectangles and circles by signed distance in the shader), pictures and text, widget
// particles and the pointer's trail, in one vertex stream split only where the picture changes.
// Widget tweens scale, move and fade a widget and its children as drawn.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

class Engine;
class ParticleEmitter;
class Pictures;
class PointerTrail;

// Where each line of a text goes inside its rectangle (pixels from the bottom-left).
struct TextLine {
  size_t begin = 0, end = 0;  // bytes of the text
  float width = 0.0f;
};
struct TextLayout {
  std::vector<TextLine> lines;
  int pixelSize = 0;
  float lineSkip = 0.0f;
  float top = 0.0f;  // of the first line
};
// Lays `text` out in `rect`; glyphs are visited through `glyph(codepoint, penX, lineTop)`.
void LayoutText(GlyphAtlas& atlas, const Text& text, const ScreenRect& rect, float scale, TextLayout& out);

// The game thread's half: walks the canvases and writes the frame's widget vertices and batches.
class WidgetPass {
 public:
  WidgetPass(GlyphAtlas& atlas, Pictures& pictures) : atlas_(atlas), pictures_(pictures) { layout_.lines.reserve(32); }
  void Build(Engine& engine, std::vector<WidgetVertex>& vertices, std::vector<WidgetBatch>& batches);

 private:
  // Drawn rectangles are the layout's, scaled and moved: drawn = layout * scale + offset.
  struct Style {
    Vec4 tint{1.0f};     // for the object and everything under it
    Vec4 ownTint{1.0f};  // for the object's own images only
    bool greyOwn = false;  // the object's own images drawn in grey (a button that looks disabled)
    float scale = 1.0f;
    Vec2 offset{0.0f};
    // Also scales what is under it by `s` about `centre` (layout pixels), then shifts it.
    void ScaleAbout(Vec2 centre, float s, Vec2 shift);
  };
  void Visit(Engine& engine, Object& o, const Style& style, float canvasScale);
  void Quad(const ScreenRect& r, Vec4 color, float mode, float radius, float fill, uint32_t picture, Vec4 uv = {0, 0, 1, 1});
  void EmitImage(const Image& image, const ScreenRect& rect, const Style& style, float canvasScale);
  void EmitText(const Text& text, const ScreenRect& rect, const Style& style, float canvasScale);
  void EmitParticles(const ParticleEmitter& emitter, const ScreenRect& rect, const Style& style, float canvasScale);
  void EmitTrail(const PointerTrail& trail, const Style& style, float canvasScale);

  GlyphAtlas& atlas_;
  Pictures& pictures_;
  std::vector<WidgetVertex>* vertices_ = nullptr;  // of the frame being built
  std::vector<WidgetBatch>* batches_ = nullptr;
  TextLayout layout_;
};

// The render thread's half: draws a frame's widget batches (pictures by key; 0 is a white texel).
class WidgetDrawer {
 public:
  WidgetDrawer();
  ~WidgetDrawer();
  bool ok() const { return program_ != 0; }
  // Into the bound framebuffer of `screen` pixels; returns the draw calls made.
  template <class PictureTexture>
  int Draw(const std::vector<WidgetVertex>& vertices, const std::vector<WidgetBatch>& batches, Vec2 screen, GLuint atlas,
           PictureTexture&& picture) {
    if (!program_ || vertices.empty()) return 0;
    Begin(vertices, screen, atlas);
    for (const WidgetBatch& b : batches) DrawBatch(b, b.picture ? picture(b.picture) : white_);
    End();
    return static_cast<int>(batches.size());
  }

 private:
  void Begin(const std::vector<WidgetVertex>& vertices, Vec2 screen, GLuint atlas);
  void DrawBatch(const WidgetBatch& batch, GLuint picture);
  void End();

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  GLint uScreen_ = -1, uAtlas_ = -1, uPicture_ = -1;
  size_t capacity_ = 0;
};

}  // namespace flipstick
