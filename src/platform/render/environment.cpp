/*
 * Turns a scene's JSON block into a complete Environment, starting from the defaults and
 * overwriting the entries that decode. The order of the reads matters, since later colours fall
 * back to ones already read.
 */
#include "platform/render/environment.h"

#include "platform/content/field_codec.h"

namespace flipstick {

namespace {

void ReadColor(const nlohmann::json& block, const char* key, Vec3& out) {
  if (!block.contains(key)) return;
  Vec4 c;
  // DecodeColor's result tests true on failure, so a bad colour leaves `out` as it was.
  if (!detail::DecodeColor(block[key], c)) out = Vec3(c);
}

void ReadNumber(const nlohmann::json& block, const char* key, float& out) {
  if (block.contains(key) && block[key].is_number()) out = block[key].get<float>();
}

}  // namespace

Environment ReadEnvironment(const nlohmann::json& block) {
  Environment env;
  if (!block.is_object()) return env;
  if (block.contains("clearColor")) {
    Vec4 c;
    if (!detail::DecodeColor(block["clearColor"], c)) env.clearColor = c;
  }
  env.sky = block.contains("skyTop");
  // Without its own sky colours a scene's sky is its clear colour, so fog still blends into it.
  env.skyTop = env.skyHorizon = env.skyGround = Vec3(env.clearColor);
  ReadColor(block, "skyTop", env.skyTop);
  ReadColor(block, "skyHorizon", env.skyHorizon);
  // Set after the horizon is read, so a missing ground colour follows it.
  env.skyGround = env.skyHorizon;
  ReadColor(block, "skyGround", env.skyGround);
  ReadColor(block, "ambientColor", env.ambientColor);
  ReadNumber(block, "ambientIntensity", env.ambientIntensity);
  env.fogColor = env.skyHorizon;
  ReadColor(block, "fogColor", env.fogColor);
  ReadNumber(block, "fogStart", env.fogStart);
  ReadNumber(block, "fogEnd", env.fogEnd);
  // The block must name fogEnd: the defaults 40 and 160 alone do not turn fog on.
  env.fog = block.contains("fogEnd") && env.fogEnd > env.fogStart;
  return env;
}

}  // namespace flipstick
