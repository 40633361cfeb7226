/*
 * Turns the canvases of both scenes into one list of coloured, textured triangles and draws it. On
 * the game thread, Build picks and sorts the canvases, Visit walks their objects from parent to
 * child carrying a Style, and the Emit methods hand rectangles to Quad, which appends six vertices
 * and extends or starts a batch. List order is drawing order, so what is emitted later covers what
 * came before. On the render thread, WidgetDrawer needs Begin, then DrawBatch for the batches in
 * order, then End. Quad and the shaders must agree on the vertex fields and mode numbers.
 */
#include "platform/render/widget_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/effects/particle_emitter.h"
#include "platform/effects/pointer_trail.h"
#include "platform/effects/widget_tween.h"
#include "platform/log/log.h"
#include "platform/render/pictures.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec4 a_posUv;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec4 a_local;
layout(location = 3) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_local;
out vec4 v_params;
void main() {
  v_uv = a_posUv.zw;
  v_color = a_color;
  v_local = a_local;
  v_params = a_params;
  gl_Position = vec4(a_posUv.xy / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Modes: 0 rounded rectangle (radius 0: plain), 1 circle, 3 glyph (a text shadow is a glyph of
// its own). Shapes always sample u_picture, which is a white texel when the image has no picture.
constexpr const char* kFragment = R"(
uniform sampler2D u_atlas;
uniform sampler2D u_picture;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_local;   // xy: pixels from the rectangle's centre; zw: half size
in vec4 v_params;  // x: corner radius, y: mode, z: fill amount
out vec4 o_color;
float box(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  int mode = int(v_params.y + 0.5);
  vec4 c = v_color;
  if (mode == 3) {
    c.a *= texture(u_atlas, v_uv).r;
  } else {
    vec2 half_ = v_local.zw;
    float d;
    if (mode == 1) {
      d = length(v_local.xy) - min(half_.x, half_.y);
      // A circle fills from the left edge, cut straight.
      if (v_local.x + half_.x > v_params.z * 2.0 * half_.x + 0.001) discard;
    } else {
      // A rectangle fills from the left as a shorter rectangle, so a rounded bar keeps its round end.
      vec2 filled = vec2(half_.x * v_params.z, half_.y);
      vec2 p = v_local.xy - vec2(filled.x - half_.x, 0.0);
      d = box(p, filled, min(v_params.x, min(filled.x, filled.y)));
    }
    c.a *= clamp(0.5 - d, 0.0, 1.0);
    c *= texture(u_picture, v_uv);
  }
  if (c.a <= 0.0) discard;
  o_color = c;
}
)";

// Decodes one UTF-8 character and moves i past it; i must start inside the string, and the bytes
// are not validated. For C3 A9 the lead gives 3 and the next byte 0x29, so 3 * 64 + 0x29 = 0xE9.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  uint32_t cp = bytes == 1 ? lead : bytes == 2 ? lead & 0x1Fu : bytes == 3 ? lead & 0x0Fu : lead & 0x07u;
  for (int k = 1; k < bytes && i + static_cast<size_t>(k) < s.size(); ++k)
    cp = cp << 6 | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
  // A sequence cut short by the end leaves i beyond the size, so callers loop on less-than, not on
  // inequality.
  i += static_cast<size_t>(bytes);
  return cp;
}

// Multiplies channel by channel, alpha included, but does not multiply colour by alpha; the blend
// function set in Begin does that.
Vec4 Premix(Vec4 c, const Vec4& tint) { return c * tint; }

}  // namespace

// ---- text layout ---------------------------------------------------------------------------

void LayoutText(GlyphAtlas& atlas, const Text& text, const ScreenRect& rect, float scale, TextLayout& out) {
  out.lines.clear();
  out.pixelSize = GlyphAtlas::PixelSize(text.fontSize * scale);
  const GlyphAtlas::Metrics m = atlas.metrics(out.pixelSize);
  out.lineSkip = static_cast<float>(m.lineSkip);
  const std::string& s = text.text;
  // Greedy wrapping at spaces; a word longer than the line overflows it rather than break.
  TextLine line;
  size_t lastSpace = std::string::npos;
  float widthAtSpace = 0.0f;
  uint32_t previous = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const uint32_t cp = NextCodepoint(s, i);
    if (cp == '\n') {
      line.end = at;
      out.lines.push_back(line);
      line = {i, i, 0.0f};
      lastSpace = std::string::npos;
      previous = 0;
      continue;
    }
    const GlyphAtlas::Glyph* g = atlas.Get(out.pixelSize, cp);
    const float advance = g ? static_cast<float>(g->advance + (previous ? atlas.Kerning(out.pixelSize, previous, cp) : 0)) : 0.0f;
    // Breaks at the last space, which belongs to neither line. With 10-pixel glyphs and a width of
    // 45, the d of "ab cd" would reach 50: "ab" is stored with width 20, and the new line starts
    // at c with 40 - (20 + 10) = 10 before d is added.
    if (text.wrap && cp != ' ' && line.width + advance > rect.width && lastSpace != std::string::npos) {
      out.lines.push_back({line.begin, lastSpace, widthAtSpace});
      line.begin = lastSpace + 1;
      line.width -= widthAtSpace + static_cast<float>(atlas.Get(out.pixelSize, ' ') ? atlas.Get(out.pixelSize, ' ')->advance : 0);
      lastSpace = std::string::npos;
    }
    if (cp == ' ') {
      lastSpace = at;
      widthAtSpace = line.width;
    }
    line.width += advance;
    line.end = i;
    previous = cp;
  }
  line.end = s.size();
  // Empty text still gives one line, so the size minus one below cannot wrap round; a newline at
  // the very end adds no further line.
  if (line.end > line.begin || out.lines.empty()) out.lines.push_back(line);
  // Trailing spaces do not count towards centring.
  for (TextLine& l : out.lines) {
    while (l.end > l.begin && s[l.end - 1] == ' ') {
      const GlyphAtlas::Glyph* g = atlas.Get(out.pixelSize, ' ');
      l.width -= g ? static_cast<float>(g->advance) : 0.0f;
      --l.end;
    }
  }
  // The last line counts its full height rather than a skip: three lines with a skip of 20 and a
  // height of 18 make 58.
  const float block = out.lineSkip * static_cast<float>(out.lines.size() - 1) + static_cast<float>(m.height);
  const int row = static_cast<int>(text.alignment) / 3;  // 0 upper, 1 middle, 2 lower
  const float top = rect.y + rect.height;
  out.top = row == 0 ? top : row == 1 ? rect.y + rect.height * 0.5f + block * 0.5f : rect.y + block;
  out.top = std::round(out.top);
}

// ---- the pass ------------------------------------------------------------------------------

void WidgetPass::Quad(const ScreenRect& r, Vec4 color, float mode, float radius, float fill, uint32_t picture, Vec4 uv) {
  if (color.a <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
  std::vector<WidgetVertex>& vertices = *vertices_;
  std::vector<WidgetBatch>& batches = *batches_;
  // Only neighbours merge, since reordering would change what covers what: pictures 1, 2, 1 make
  // three batches. Glyphs come with picture 0 and so share a batch with plain shapes.
  if (batches.empty() || batches.back().picture != picture)
    batches.push_back({static_cast<int>(vertices.size()), 0, picture});
  // One pixel of margin so the signed-distance edge is smoothed outside the rectangle too.
  const float pad = mode < 3.0f ? 1.0f : 0.0f;
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  const float cx = r.x + hw, cy = r.y + hh;
  // Stretches the uv range in step with the margin so the picture keeps its size: 100 pixels
  // across 0 to 1 give du = 0.01. Glyphs have no margin, so they do not reach into a neighbour in
  // the atlas.
  const float du = (uv.z - uv.x) / r.width * pad, dv = (uv.w - uv.y) / r.height * pad;
  auto corner = [&](float sx, float sy) {
    const float px = sx * (hw + pad), py = sy * (hh + pad);
    const float u = sx < 0 ? uv.x - du : uv.z + du;
    const float v = sy > 0 ? uv.y - dv : uv.w + dv;  // v = 0 at the top edge
    vertices.push_back({cx + px, cy + py, u, v, color.r, color.g, color.b, color.a, px, py, hw, hh, radius, mode, fill, 0.0f});
  };
  corner(-1, -1), corner(1, -1), corner(1, 1);
  corner(-1, -1), corner(1, 1), corner(-1, 1);
  batches.back().count += 6;
}

void WidgetPass::EmitImage(const Image& image, const ScreenRect& rect, const Style& style, float canvasScale) {
  Vec4 own = image.color;
  if (style.greyOwn) {
    // Darker for brighter colours too, so a white label on it keeps about 5:1.
    const float grey = 0.28f + 0.25f * (0.299f * own.r + 0.587f * own.g + 0.114f * own.b);
    own = Vec4(grey, grey, grey, own.a);
  }
  // The grey replaces the image's own colour before the tints apply, so an inherited fade still
  // works on it. EmitText does not use ownTint, which is how a pressed button's label keeps its
  // colour.
  const Vec4 color = Premix(own, style.tint * style.ownTint);
  const uint32_t picture = image.picture.empty() ? 0 : pictures_.Get(image.picture);
  const float mode = image.shape == ImageShape::Circle ? 1.0f : 0.0f;
  const float radius = image.shape == ImageShape::RoundedRectangle ? image.cornerRadius * canvasScale * style.scale : 0.0f;
  Quad(rect, color, mode, radius, std::clamp(image.fillAmount, 0.0f, 1.0f), picture);
}

void WidgetPass::EmitText(const Text& text, const ScreenRect& rect, const Style& style, float canvasScale) {
  if (!atlas_.ok() || text.text.empty()) return;
  const Vec4 color = Premix(text.color, style.tint);
  if (color.a <= 0.0f) return;
  // Visit has already scaled rect but not the font size, so style.scale goes in here. Each call
  // overwrites layout_.
  LayoutText(atlas_, text, rect, canvasScale * style.scale, layout_);
  const int column = static_cast<int>(text.alignment) % 3;  // 0 left, 1 centre, 2 right
  const float offset = GlyphAtlas::ShadowOffset(layout_.pixelSize);
  // The whole shadow pass goes before the text pass, so no glyph's shadow lands on the letter
  // beside it.
  for (int pass = text.shadow ? 0 : 1; pass < 2; ++pass) {
    // The shadow first: a blurred, darker copy a little below and to the right.
    const Vec4 c = pass == 0 ? Vec4(0.0f, 0.0f, 0.0f, color.a * 0.45f) : color;
    const Vec2 shift = pass == 0 ? Vec2(offset * 0.6f, -offset) : Vec2(0.0f);
    float lineTop = layout_.top;
    for (const TextLine& line : layout_.lines) {
      float pen = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - line.width) * 0.5f : rect.x + rect.width - line.width;
      pen = std::round(pen);
      uint32_t previous = 0;
      for (size_t i = line.begin; i < line.end;) {
        const uint32_t cp = NextCodepoint(text.text, i);
        const GlyphAtlas::Glyph* g = atlas_.Get(layout_.pixelSize, cp);
        if (!g) continue;
        if (previous) pen += static_cast<float>(atlas_.Kerning(layout_.pixelSize, previous, cp));
        previous = cp;
        const int advance = g->advance;  // `g` does not outlive an atlas rebuild by Shadow()
        // A shadow's bitmap is its glyph blurred, a little larger, placed to match.
        const GlyphAtlas::Glyph* drawn = pass == 0 ? atlas_.Shadow(layout_.pixelSize, cp) : g;
        if (drawn && drawn->width > 0) {
          // A glyph's y counts down from the line's top to its bitmap, while the quad needs the
          // bottom edge: top 169, y 4 and height 12 give 153.
          const ScreenRect q{pen + static_cast<float>(drawn->x) + shift.x,
                             lineTop - static_cast<float>(drawn->y + drawn->height) + shift.y,
                             static_cast<float>(drawn->width), static_cast<float>(drawn->height)};
          Quad(q, c, 3.0f, 0.0f, 1.0f, 0, {drawn->u0, drawn->v0, drawn->u1, drawn->v1});
        }
        pen += static_cast<float>(advance);
      }
      lineTop -= layout_.lineSkip;
    }
  }
}

void WidgetPass::Style::ScaleAbout(Vec2 centre, float s, Vec2 shift) {
  // Points map to p * scale + offset, and the new step applies before the older ones, so centre is
  // in unscaled coordinates. The offset must be updated while scale still has its old value.
  // Shrinking to 0.95 about 100 gives an offset of 5: 100 stays and 120 becomes 119.
  offset += scale * (centre * (1.0f - s) + shift);
  scale *= s;
}

void WidgetPass::EmitParticles(const ParticleEmitter& emitter, const ScreenRect& rect, const Style& style, float canvasScale) {
  // Particles live in canvas units around the emitter's centre.
  const float k = canvasScale * style.scale;
  const Vec2 centre = rect.center();
  const bool square = emitter.shape == ParticleShape::Square;
  for (const Particle& p : emitter.particles()) {
    const float size = p.size() * k;
    // A square tumbles: its width follows the turn, like paper flipping over.
    const float w = square ? size * std::max(0.15f, std::abs(std::cos(p.angle))) : size;
    const Vec2 at = centre + Vec2(p.position.x, p.position.y) * k;
    Vec4 color = Premix(p.color, style.tint);
    // Goes from the full alpha at t = 0 to endAlpha times it at t = 1: halfway to an endAlpha of 0
    // leaves half.
    color.a *= 1.0f + (emitter.endAlpha - 1.0f) * p.t();
    Quad({at.x - w * 0.5f, at.y - size * 0.5f, w, size}, color, square ? 0.0f : 1.0f, 0.0f, 1.0f, 0);
  }
}

void WidgetPass::EmitTrail(const PointerTrail& trail, const Style& style, float canvasScale) {
  const Vec4 tint = Premix(trail.color, style.tint);
  // The dots are used as screen pixels directly, without the style's scale or offset. Their alpha
  // stands in for the trail colour's own, but the inherited fade still applies.
  trail.Dots(canvasScale, 160, [&](Vec2 at, float radius, float alpha) {
    if (radius < 0.5f) return;
    Quad({at.x - radius, at.y - radius, radius * 2.0f, radius * 2.0f}, Vec4(tint.r, tint.g, tint.b, alpha * style.tint.a), 1.0f,
         0.0f, 1.0f, 0);
  });
}

void WidgetPass::Visit(Engine& engine, Object& o, const Style& parentStyle, float canvasScale) {
  if (!o.activeInHierarchy()) return;
  // A copy, so what an object changes reaches its children but not its siblings.
  Style style = parentStyle;
  const WidgetRect* rect = o.GetComponent<WidgetRect>();
  ScreenRect r = rect ? rect->ScreenRectangle() : ScreenRect{};
  if (const WidgetTween* tween = o.GetComponent<WidgetTween>(); tween && rect) {
    const TweenLook look = tween->look();
    if (look.alpha <= 0.0f) return;
    // Takes the centre from before the scaling further down, as ScaleAbout expects. The tween
    // comes first, so a press shrinks the button inside the tween's movement.
    style.ScaleAbout(r.center(), look.scale, look.offset * canvasScale);
    style.tint.a *= look.alpha;
  }
  const Button* button = o.GetComponent<Button>();
  if (button && rect) {
    // Pressed: the whole button a little smaller, its own background darker (its label keeps its
    // colour); looking disabled: its own background a dark grey, opaque so nothing behind shows
    // through, and its labels a little dimmed but still readable on it.
    if (button->pressed()) {
      style.ScaleAbout(r.center(), 0.95f, Vec2(0.0f));
      style.ownTint = Vec4(0.82f, 0.82f, 0.82f, 1.0f);
    }
    if (button->looksDisabled()) {
      style.tint *= Vec4(0.9f, 0.9f, 0.9f, 1.0f);
      style.greyOwn = true;
    }
  }
  if (style.scale != 1.0f || style.offset != Vec2(0.0f)) {
    r.x = r.x * style.scale + style.offset.x;
    r.y = r.y * style.scale + style.offset.y;
    r.width *= style.scale;
    r.height *= style.scale;
  }
  if (rect) {
    // Components are emitted in list order and before the children, so a child's label covers its
    // parent's background.
    for (const auto& c : o.components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (const auto* image = dynamic_cast<const Image*>(c.get())) EmitImage(*image, r, style, canvasScale);
      else if (const auto* text = dynamic_cast<const Text*>(c.get())) EmitText(*text, r, style, canvasScale);
      else if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(c.get())) EmitParticles(*emitter, r, style, canvasScale);
      else if (const auto* trail = dynamic_cast<const PointerTrail*>(c.get())) EmitTrail(*trail, style, canvasScale);
    }
  }
  // The press darkening and the grey background stop at the button itself, while scale, offset and
  // tint go on to the children.
  style.ownTint = Vec4(1.0f);
  style.greyOwn = false;
  for (Transform* child : o.transform().children()) Visit(engine, child->object(), style, canvasScale);
}

void WidgetPass::Build(Engine& engine, std::vector<WidgetVertex>& vertices, std::vector<WidgetBatch>& batches) {
  vertices_ = &vertices;
  batches_ = &batches;
  vertices.clear();
  batches.clear();
  // The screen's canvases, and those that follow objects of the world (name plates over the
  // players of a room, drawn only in front of the camera).
  constexpr int kMostCanvases = 32;
  Canvas* canvases[kMostCanvases];
  int n = 0;
  for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
    scene->ForEachObject([&](Object& o) {
      if (n == kMostCanvases || !o.activeInHierarchy()) return;
      Canvas* c = o.GetComponent<Canvas>();
      if (!c || !c->enabled()) return;
      // A plain canvas with a parent is left out, since Visit reaches it when walking a canvas
      // above it and would draw it twice. One that follows an object may have a parent.
      if (c->followsObject ? c->ProjectedOrigin().z > 0.0f : !o.transform().parent()) canvases[n++] = c;
    });
  // Stable, so equal sort orders keep the order found: the active scene's canvases lie under the
  // persistent scene's.
  std::stable_sort(canvases, canvases + n, [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (int i = 0; i < n; ++i) Visit(engine, canvases[i]->object(), Style{}, canvases[i]->ScaleFactor());
  vertices_ = nullptr;
  batches_ = nullptr;
}

// ---- drawing (render thread) -----------------------------------------------------------------

WidgetDrawer::WidgetDrawer() {
  program_ = gl::Program("widgets", kVertex, kFragment);
  if (!program_) return;
  uScreen_ = gl::Uniform(program_, "u_screen");
  uAtlas_ = gl::Uniform(program_, "u_atlas");
  uPicture_ = gl::Uniform(program_, "u_picture");
  glGenBuffers(1, &vbo_);
  // Four vec4 attributes per vertex, for locations 0 to 3 in kVertex; a change to WidgetVertex has
  // to be made in both.
  vao_ = gl::Vec4Stream(vbo_, 4, sizeof(WidgetVertex), false);
  // Multiplying by a white texel leaves the colour alone, so shapes without a picture need no
  // shader of their own.
  const uint32_t white = 0xFFFFFFFFu;
  white_ = gl::Texture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, &white);
}

WidgetDrawer::~WidgetDrawer() {
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (white_) glDeleteTextures(1, &white_);
}

void WidgetDrawer::Begin(const std::vector<WidgetVertex>& vertices, Vec2 screen, GLuint atlas) {
  glUseProgram(program_);
  glUniform2f(uScreen_, screen.x, screen.y);
  glUniform1i(uAtlas_, 0);
  glUniform1i(uPicture_, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas ? atlas : white_);
  glBindVertexArray(vao_);
  // Uploads the whole frame's vertices at once; the batches then pick their ranges by first and
  // count.
  gl::Stream(vbo_, vertices.data(), vertices.size() * sizeof(WidgetVertex), capacity_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colour is weighted by source alpha, but alpha itself is added at full weight: 0.5 over an
  // opaque target stays 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void WidgetDrawer::DrawBatch(const WidgetBatch& b, GLuint picture) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, picture);
  glDrawArrays(GL_TRIANGLES, b.first, b.count);
}

void WidgetDrawer::End() {
  // DrawBatch leaves unit 1 active. Depth testing stays off, so a later pass that needs it must
  // switch it on.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace flipstick
