/*
 * Wraps the GL calls that build shader programs, textures, vertex streams and render targets. A
 * failed program comes back as 0 and a failed target comes back released, with compile and link
 * errors logged. A target with samples is drawn into multisampled renderbuffers and then needs
 * Resolve before its textures hold the picture; without samples, drawing goes straight to the
 * textures. The texture and stream helpers leave their object bound, while the framebuffer helpers
 * that bind end on framebuffer 0. All of it needs a current GL context.
 */
#include "platform/render/gl.h"

#include <algorithm>
#include <cstdint>

#include "platform/log/log.h"

namespace flipstick::gl {

namespace {

// Returns 0 after logging the driver's message, with the failed shader object already deleted.
GLuint Compile(const char* name, GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  // GLSL ES accepts #version only at the very start, so it is joined in front here and the sources
  // passed in must not carry their own. Fragment shaders have no default float precision, and
  // sampler2DShadow has none in either stage.
  const char* parts[2] = {"#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n", source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[2048];
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    log::Error("shader ", name, (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)"), " did not compile: ", text);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The bound texture's sampling: magnified linearly, clamped at its edges.
void SampleLinearClamped(GLint minFilter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

GLuint Program(const char* name, const char* vertex, const char* fragment) {
  const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
  const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
  // Both halves are compiled before this test, so one run logs the errors of both.
  if (!vs || !fs) {
    // glDeleteShader ignores 0, so the half that did compile is not left behind.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Detached, the shaders go now rather than with the program: the driver keeps each one's
  // compiled form, which the linked program no longer needs.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048];
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    log::Error("shader ", name, " did not link: ", text);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

GLuint MipmappedTexture(int width, int height, const void* pixels) {
  // Counts the levels down to 1 x 1: for 256 x 64, 256 >> 8 is still 1 and 256 >> 9 is 0, which
  // gives 9. glTexStorage2D fixes this number for the texture's life.
  int levels = 1;
  while ((std::max(width, height) >> levels) > 0) ++levels;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  SampleLinearClamped(GL_LINEAR_MIPMAP_LINEAR);
  return t;
}

// Allocates a single level, so the minifying filter must be one without mipmaps; GL's default
// would leave the texture incomplete. The texture stays bound, which MakeTarget relies on.
GLuint Texture(int width, int height, GLenum internalFormat, GLenum format, GLenum type, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
  SampleLinearClamped(GL_LINEAR);
  return t;
}

// Describes records made of consecutive vec4s: attribute 2 starts at byte 32, so four attributes
// fill a 64-byte stride. The vertex array remembers the buffer, which must therefore be the one
// later filled.
GLuint Vec4Stream(GLuint buffer, GLuint attributes, size_t stride, bool perInstance) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (GLuint a = 0; a < attributes; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(static_cast<uintptr_t>(a * 16)));
    if (perInstance) glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return vao;
}

// Rewrites the buffer from its start, growing it at least twofold: with a capacity of 1000, 1200
// bytes allocate 2000 and 5000 allocate 5000. The buffer keeps its name when it grows, so vertex
// arrays pointing at it stay valid. Each buffer needs its own capacity variable.
void Stream(GLuint buffer, const void* data, size_t bytes, size_t& capacity) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// A sample count of 0 or 1 means no multisampling, and then fbo and resolveFbo are the same
// object.
Target MakeTarget(int width, int height, bool depth, int samples) {
  Target t;
  t.width = width;
  t.height = height;
  t.samples = samples > 1 ? samples : 0;
  t.color = Texture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  if (depth) {
    t.depth = Texture(width, height, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    // Acts on the depth texture Texture has just bound. OpenGL ES cannot filter plain depth values
    // linearly, so the linear setting would make it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  GLuint resolveFbo = 0;
  glGenFramebuffers(1, &resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  t.fbo = t.resolveFbo = resolveFbo;
  if (complete && t.samples) {
    glGenRenderbuffers(1, &t.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, t.msColor);
    // Format and size match the colour texture, as a multisample resolve requires.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, width, height);
    if (depth) {
      glGenRenderbuffers(1, &t.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, width, height);
    }
    GLuint msFbo = 0;
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msColor);
    if (depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msDepth);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    t.fbo = msFbo;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Running out of memory may show only as a GL error, so completeness alone does not settle it.
  if (!complete || glGetError() != GL_NO_ERROR) Release(t);
  return t;
}

void Resolve(const Target& t, bool depth) {
  if (!t.samples) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo);
  // Source and destination rectangles must be equal when resolving samples, and a blit that
  // includes depth must use GL_NEAREST.
  glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height,
                    GL_COLOR_BUFFER_BIT | (depth && t.depth ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Also takes a half-built target from MakeTarget. The shared framebuffer is deleted once, and the
// reset at the end drops the old names so they cannot be deleted again.
void Release(Target& t) {
  if (t.resolveFbo && t.resolveFbo != t.fbo) glDeleteFramebuffers(1, &t.resolveFbo);
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteTextures(1, &t.depth);
  if (t.msColor) glDeleteRenderbuffers(1, &t.msColor);
  if (t.msDepth) glDeleteRenderbuffers(1, &t.msDepth);
  t = Target{};
}

}  // namespace flipstick::gl
