/*
 * Converts the post-processing settings to and from JSON objects, driven by one list of names and
 * member pointers per settings type. The macro passes that list to both DecodeSettings and
 * EncodeSettings, so reading and writing use the same names. Each member is handed on to the
 * FieldCodec of its own type.
 */
#include "platform/render/post_process.h"

#include <tuple>

namespace flipstick {

namespace {

// Decodes an object whose keys are the given (name, member) pairs; every key is optional and
// an unknown key is an error, so a typo in content does not pass silently.
template <class S, class... Members>
std::optional<std::string> DecodeSettings(const Json& j, S& v, RefResolver& r, const Members&... members) {
  if (!j.is_object()) return "expected an object of settings";
  // Decoding fills a copy that replaces v only at the end, so an error leaves v as it was, even
  // when earlier keys were good. Absent keys keep v's values: {"intensity": 0.4} on default bloom
  // leaves threshold at 0.8.
  S out = v;
  for (const auto& [key, value] : j.items()) {
    // Starts as the error and is overwritten only by the member whose name matches, with that
    // member's own result, which is empty on success.
    std::optional<std::string> error = "unknown setting \"" + key + "\"";
    auto one = [&](const auto& m) {
      if (key != std::get<0>(m)) return;
      using V = std::remove_reference_t<decltype(out.*std::get<1>(m))>;
      error = FieldCodec<V>::Decode(value, out.*std::get<1>(m), r);
      if (error) error = key + ": " + *error;
    };
    (one(members), ...);
    if (error) return error;
  }
  v = out;
  return std::nullopt;
}

template <class S, class... Members> Json EncodeSettings(const S& v, const Members&... members) {
  Json out = Json::object();
  auto one = [&](const auto& m) {
    using V = std::remove_cv_t<std::remove_reference_t<decltype(v.*std::get<1>(m))>>;
    // Every listed member is written, including those still at their defaults.
    out[std::get<0>(m)] = FieldCodec<V>::Encode(v.*std::get<1>(m));
  };
  (one(members), ...);
  return out;
}

// Keeps the name as a bare pointer, so it must outlive the tuple; the string literals below do.
template <class S, class V> std::tuple<const char*, V S::*> M(const char* name, V S::*member) { return {name, member}; }

// A new settings field has to be added to its list below, or its key is rejected on reading and
// left out on writing.
#define FLIPSTICK_SETTINGS_CODEC(Type, ...)                                                         \
  std::optional<std::string> FieldCodec<Type>::Decode(const Json& j, Type& v, RefResolver& r) {     \
    return DecodeSettings(j, v, r, __VA_ARGS__);                                                   \
  }                                                                                                 \
  Json FieldCodec<Type>::Encode(const Type& v) { return EncodeSettings(v, __VA_ARGS__); }

}  // namespace

using DoF = DepthOfFieldSettings;
using Grade = ColorGradingSettings;
using Glow = BloomSettings;
using Vig = VignetteSettings;

FLIPSTICK_SETTINGS_CODEC(DepthOfFieldSettings, M("active", &DoF::active), M("focusDistance", &DoF::focusDistance),
                         M("focusRange", &DoF::focusRange), M("maxBlur", &DoF::maxBlur))
FLIPSTICK_SETTINGS_CODEC(ColorGradingSettings, M("active", &Grade::active), M("exposure", &Grade::exposure),
                         M("contrast", &Grade::contrast), M("saturation", &Grade::saturation), M("tint", &Grade::tint))
FLIPSTICK_SETTINGS_CODEC(BloomSettings, M("active", &Glow::active), M("threshold", &Glow::threshold),
                         M("intensity", &Glow::intensity), M("radius", &Glow::radius))
FLIPSTICK_SETTINGS_CODEC(VignetteSettings, M("active", &Vig::active), M("intensity", &Vig::intensity),
                         M("smoothness", &Vig::smoothness), M("color", &Vig::color))

void PostProcessProfile::Describe(TypeBuilder<PostProcessProfile>& t) {
  t.Field("depthOfField", &PostProcessProfile::depthOfField)
      .Field("colorGrading", &PostProcessProfile::colorGrading)
      .Field("bloom", &PostProcessProfile::bloom)
      .Field("vignette", &PostProcessProfile::vignette);
}

}  // namespace flipstick
