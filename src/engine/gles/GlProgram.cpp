/*
 * Turns a pair of shader sources into a linked GL program and reports the driver's log when that
 * fails. Build does the work and can be repeated, while BuildOnce wraps it for programs made on
 * demand, remembering success or failure so that callers may ask every frame.
 */
#include "engine/gles/GlProgram.h"

#include "engine/Logger.h"

namespace Engine {
namespace {

GLuint Compile(GLenum type, const char* source, std::string& error) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating zero. At least one byte is kept, so c_str() below
  // ends properly even with no log.
  std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.c_str();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it once the program goes, so no shader
  // names need keeping.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = std::string("link: ") + log.c_str();
    glDeleteProgram(program);
    return false;
  }
  // The old program is replaced only after the new one links, so a failed rebuild leaves it
  // usable. Uniform locations taken from the old one must be looked up again.
  if (program_) glDeleteProgram(program_);
  program_ = program;
  return true;
}

bool GlProgram::BuildOnce(const char* vertexSource, const std::string& fragmentSource, std::string_view what) {
  if (program_) return true;
  // A failure sticks until Forget clears it, sparing a compile and a log line on each later call.
  if (failed_) return false;
  std::string error;
  if (Build(vertexSource, fragmentSource.c_str(), error)) return true;
  failed_ = true;
  LogError("A " + std::string(what) + " shader did not build; what it draws is left out: " + error);
  return false;
}

std::string FragmentVariant(const std::string& defines, const char* body) {
  // GLSL wants the version line before anything else, so the defines follow it.
  return "#version 300 es\n" + defines + body;
}

}  // namespace Engine
