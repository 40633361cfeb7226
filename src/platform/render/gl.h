#pragma once
// OpenGL ES 3.0 and the small helpers the renderer shares. Only the renderer includes this.
#include <GLES3/gl3.h>

#include <string>

namespace flipstick::gl {

// A linked program from vertex and fragment sources (without the #version line); 0 and one
// log line on failure.
GLuint Program(const char* name, const char* vertex, const char* fragment);
GLint Uniform(GLuint program, const char* name);

// A colour texture of the given size and format, linear filtered and clamped.
GLuint Texture(int width, int height, GLenum internalFormat, GLenum format, GLenum type, const void* pixels = nullptr);
// RGBA pixels, rows from the top, with the whole mipmap chain made from them and sampled
// trilinearly. Its storage is made once at its full size: filling in a chain afterwards would
// have the driver make the texture again beside the first.
GLuint MipmappedTexture(int width, int height, const void* pixels);

// A vertex array over `buffer` whose records are `attributes` vec4s, `stride` bytes apart, fed
// per vertex or per instance. Leaves the array unbound.
GLuint Vec4Stream(GLuint buffer, GLuint attributes, size_t stride, bool perInstance);
// Writes `bytes` of `data` to the start of `buffer` (bound as the array buffer afterwards), first
// growing it, at least doubling, when they do not fit its `capacity`, which it updates.
void Stream(GLuint buffer, const void* data, size_t bytes, size_t& capacity);

struct Target {
  GLuint fbo = 0;
  GLuint color = 0;  // texture
  GLuint depth = 0;  // texture (or renderbuffer when multisampled)
  GLuint msColor = 0, msDepth = 0;  // renderbuffers when multisampled
  GLuint resolveFbo = 0;            // the textures' framebuffer (== fbo unless multisampled)
  int width = 0, height = 0, samples = 0;
  bool ok() const { return fbo != 0; }
};
// A framebuffer with a colour texture and optionally a depth texture; when `samples` > 1 its
// drawing goes to multisampled renderbuffers and Resolve copies them into the textures (depth
// only when asked: most frames never read it back).
Target MakeTarget(int width, int height, bool depth, int samples = 0);
void Resolve(const Target& target, bool depth);
void Release(Target& target);

}  // namespace flipstick::gl
