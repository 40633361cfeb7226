#pragma once
// Post-processing: a profile on any active object (usually the main camera) lists the effects;
// each is a shader pass the renderer runs while its `active` flag is set and the quality level
// allows post-processing.
#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

struct DepthOfFieldSettings {
  bool active = false;
  float focusDistance = 10.0f;  // metres in front of the camera that stay sharp
  float focusRange = 6.0f;      // metres either side before the blur is full
  float maxBlur = 6.0f;         // blur radius in pixels of a 1080-wide screen
};

struct ColorGradingSettings {
  bool active = false;
  float exposure = 0.0f;    // stops
  float contrast = 1.0f;    // 1: unchanged
  float saturation = 1.0f;  // 0: grey, 1: unchanged
  Vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};
};

struct BloomSettings {
  bool active = false;
  float threshold = 0.8f;  // brightness where the glow starts
  float intensity = 0.8f;
  float radius = 1.0f;     // spread, as a multiple of the default
};

struct VignetteSettings {
  bool active = false;
  float intensity = 0.35f;
  float smoothness = 0.45f;
  Vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
};

class PostProcessProfile : public Component {
 public:
  DepthOfFieldSettings depthOfField;
  ColorGradingSettings colorGrading;
  BloomSettings bloom;
  VignetteSettings vignette;

  static void Describe(TypeBuilder<PostProcessProfile>& t);
};

// Each effect is written as an object of its fields: {"active": true, "intensity": 0.4}.
template <> struct FieldCodec<DepthOfFieldSettings> {
  static std::optional<std::string> Decode(const Json& j, DepthOfFieldSettings& v, RefResolver& r);
  static Json Encode(const DepthOfFieldSettings& v);
};
template <> struct FieldCodec<ColorGradingSettings> {
  static std::optional<std::string> Decode(const Json& j, ColorGradingSettings& v, RefResolver& r);
  static Json Encode(const ColorGradingSettings& v);
};
template <> struct FieldCodec<BloomSettings> {
  static std::optional<std::string> Decode(const Json& j, BloomSettings& v, RefResolver& r);
  static Json Encode(const BloomSettings& v);
};
template <> struct FieldCodec<VignetteSettings> {
  static std::optional<std::string> Decode(const Json& j, VignetteSettings& v, RefResolver& r);
  static Json Encode(const VignetteSettings& v);
};

}  // namespace flipstick
