/*
 * Holds GLSL source as compile-time string constants, vertex and fragment stages to be linked in
 * pairs. The depth pair fills the shadow map that kMeshFragment compares against, so both vertex
 * stages must place an instance alike. The other fragment stages follow kScreenVertex and take its
 * v_uv, 0 to 1 across the target; the filters among them read u_source and write an opaque colour,
 * so one's result can be the next one's source.
 */
#pragma once
// Shader sources of the scene and post-processing passes (GLSL ES 3.00, the #version line is
// added by gl::Program).
namespace flipstick::shaders {

// The normal matrix arrives per instance because inverting the model matrix here would repeat the
// work for every vertex; the plain model matrix would tilt the normals of an unevenly scaled mesh.
// Lengths are left as they come, since the fragment stage normalises.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec3 i_n0;  // the model matrix's inverse transpose, for normals
layout(location = 9) in vec3 i_n1;
layout(location = 10) in vec3 i_n2;
uniform mat4 u_viewProjection;
uniform mat4 u_light;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_lightSpace;
void main() {
  mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = m * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = mat3(i_n0, i_n1, i_n2) * a_normal;
  v_uv = a_uv;
  v_color = i_color;
  v_lightSpace = u_light * world;
  gl_Position = u_viewProjection * world;
}
)";

// Shadow() answers 1 outside the map, so ground beyond it stays lit. Its bias grows from 1.5 to
// 4.5 texel sizes as a surface turns edge-on to the sun, against self-shadowing. The tap count
// divides the sum and indexes the disk, hence its range. The diffuse wrap reaches zero at an ndl
// of -0.2, and an edge-on face gets 0.2 / 1.2, about 0.17.
inline constexpr const char* kMeshFragment = R"(
uniform vec3 u_sunDirection;  // the way the light travels
uniform vec3 u_sunColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec3 u_fog;  // start, end, on
uniform sampler2DShadow u_shadowMap;
uniform vec4 u_shadow;  // texel size, filter radius in texels, strength, on
uniform int u_shadowTaps;  // filter reads, each a bilinear comparison (1 to 12)
uniform int u_flat;
uniform int u_textured;
uniform sampler2D u_texture;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_lightSpace;
out vec4 o_color;

// Poisson disk, ordered so that its first 4 and first 8 taps are spread evenly too.
const vec2 kDisk[12] = vec2[](vec2(-0.840, -0.074), vec2(0.962, -0.195), vec2(-0.203, 0.621), vec2(0.185, -0.893),
                              vec2(-0.696, 0.457), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(-0.792, -0.598),
                              vec2(-0.326, -0.406), vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933));

float Shadow(float ndl) {
  if (u_shadow.w < 0.5) return 1.0;
  vec3 p = v_lightSpace.xyz / v_lightSpace.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = u_shadow.x * (1.5 + 3.0 * (1.0 - ndl));
  float lit = 0.0;
  for (int i = 0; i < u_shadowTaps; ++i)
    lit += texture(u_shadowMap, vec3(p.xy + kDisk[i] * u_shadow.x * u_shadow.y, p.z - bias));
  return mix(1.0, lit / float(u_shadowTaps), u_shadow.z);
}

void main() {
  vec3 toCamera = u_cameraPosition - v_world;
  vec3 n = u_flat == 1 ? normalize(cross(dFdx(v_world), dFdy(v_world))) : normalize(v_normal);
  if (dot(n, toCamera) < 0.0) n = -n;  // two-sided: the side in view is lit
  vec4 base = v_color;
  if (u_textured == 1) base *= texture(u_texture, v_uv);
  float ndl = dot(n, -u_sunDirection);
  // A soft wrap keeps faces turned a little away from the sun from going flat dark.
  float diffuse = clamp((ndl + 0.2) / 1.2, 0.0, 1.0);
  vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
  vec3 color = base.rgb * (ambient + u_sunColor * diffuse * Shadow(max(ndl, 0.0)));
  if (u_fog.z > 0.5) color = mix(color, u_fogColor, smoothstep(u_fog.x, u_fog.y, length(toCamera)));
  o_color = vec4(color, base.a);
}
)";

// Attribute locations match kMeshVertex, gap included, so one buffer layout can feed both. u_light
// must be the matrix given there too, or the compared depths would not correspond.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
uniform mat4 u_light;
void main() { gl_Position = u_light * mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_position, 1.0); }
)";

// The constant colour carries nothing; the shadow lookup needs the depth that rasterising writes.
inline constexpr const char* kDepthFragment = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Full-screen passes share this vertex stage: one triangle covering the target.
inline constexpr const char* kScreenVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Takes the direction from the pixel's near point to its far one, so no camera position is needed.
// Powers below 1 leave the horizon quickly: a d.y of 0.1 is already 0.28 of the way to u_top.
inline constexpr const char* kSkyFragment = R"(
uniform mat4 u_inverseViewProjection;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec4 far = u_inverseViewProjection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec4 near = u_inverseViewProjection * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
  vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
  vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, pow(d.y, 0.55)) : mix(u_horizon, u_ground, pow(-d.y, 0.4));
  o_color = vec4(c, 1.0);
}
)";

// Alpha is forced to 1, so what blending left in the source's alpha goes no further.
inline constexpr const char* kCopyFragment = R"(
uniform sampler2D u_source;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = vec4(texture(u_source, v_uv).rgb, 1.0); }
)";

// Separable Gaussian blur; u_direction is one texel along the axis, scaled by the radius.
inline constexpr const char* kBlurFragment = R"(
uniform sampler2D u_source;
uniform vec2 u_direction;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec3 c = texture(u_source, v_uv).rgb * 0.227;
  c += texture(u_source, v_uv + u_direction * 1.385).rgb * 0.316;
  c += texture(u_source, v_uv - u_direction * 1.385).rgb * 0.316;
  c += texture(u_source, v_uv + u_direction * 3.231).rgb * 0.070;
  c += texture(u_source, v_uv - u_direction * 3.231).rgb * 0.070;
  o_color = vec4(c, 1.0);
}
)";

// Scales the three channels alike, which keeps the hue. The quadratic knee lets highlights fade in
// instead of popping: with a threshold of 0.8, brightness 0.55 gives 0, and at 1.05 the curve
// meets the straight line at 0.25, before the division by brightness.
inline constexpr const char* kBrightFragment = R"(
uniform sampler2D u_source;
uniform float u_threshold;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec3 c = texture(u_source, v_uv).rgb;
  float b = max(c.r, max(c.g, c.b));
  float knee = 0.25;
  float soft = clamp(b - u_threshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee + 1e-4);
  float w = max(soft, b - u_threshold) / max(b, 1e-4);
  o_color = vec4(c * w, 1.0);
}
)";

inline constexpr const char* kBloomFragment = R"(
uniform sampler2D u_source;
uniform sampler2D u_bloom;
uniform float u_intensity;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = vec4(texture(u_source, v_uv).rgb + texture(u_bloom, v_uv).rgb * u_intensity, 1.0); }
)";

// Turns stored perspective depth back into distance: z = -1 gives near and z = 1 gives far, so
// u_clip must hold the planes the scene was drawn with. With focus 10 and range 4, a point at 12
// is half blurred and one at 14 fully.
inline constexpr const char* kDepthOfFieldFragment = R"(
uniform sampler2D u_source;
uniform sampler2D u_blurred;
uniform sampler2D u_depth;
uniform vec2 u_clip;   // near, far
uniform vec2 u_focus;  // distance, range
in vec2 v_uv;
out vec4 o_color;
void main() {
  float z = texture(u_depth, v_uv).r * 2.0 - 1.0;
  float n = u_clip.x, f = u_clip.y;
  float distance = 2.0 * n * f / (f + n - z * (f - n));
  float blur = smoothstep(0.0, 1.0, abs(distance - u_focus.x) / max(u_focus.y, 1e-3));
  o_color = vec4(mix(texture(u_source, v_uv).rgb, texture(u_blurred, v_uv).rgb, blur), 1.0);
}
)";

// The order matters: exposure (in stops, so 1 doubles) and tint first, then contrast about 0.5,
// then saturation against the grey of that result. Clamping last lets the steps before it pass
// outside 0 to 1 without losing detail.
inline constexpr const char* kGradeFragment = R"(
uniform sampler2D u_source;
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_tint;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec3 c = texture(u_source, v_uv).rgb * exp2(u_exposure) * u_tint;
  c = (c - 0.5) * u_contrast + 0.5;
  float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(grey), c, u_saturation);
  o_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// The longer side spans -1 to 1, and vertical distance counts 0.6. On a 2:1 screen r is 1 at the
// middle of a side edge and 0.3 at the middle of the top.
inline constexpr const char* kVignetteFragment = R"(
uniform sampler2D u_source;
uniform float u_intensity;
uniform float u_smoothness;
uniform vec3 u_color;
uniform float u_aspect;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec2 d = (v_uv - 0.5) * vec2(u_aspect, 1.0) * 2.0 / max(1.0, u_aspect);
  float r = length(d * vec2(1.0, 0.6));
  float v = smoothstep(1.0 - u_smoothness, 1.0 + u_smoothness * 0.5, r) * u_intensity;
  o_color = vec4(mix(texture(u_source, v_uv).rgb, u_color, clamp(v, 0.0, 1.0)), 1.0);
}
)";

}  // namespace flipstick::shaders
