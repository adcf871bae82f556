/*
 * Builds GL programs in two halves. Start issues the compile and link and parks the names as
 * pending; Finish asks for the link status, then promotes the pending program to the current one
 * or drops it with an error text. BuildOnce wraps both and remembers a failure.
 */
#include "engine/gles/GlProgram.h"

#include "engine/Logger.h"

namespace Engine {
namespace {

GLuint StartCompile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

bool Compiled(GLuint shader, std::string& error) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  GLint type = 0, length = 0;
  glGetShaderiv(shader, GL_SHADER_TYPE, &type);
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminator and may be 0, so the buffer has at least one byte.
  std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.c_str();
  return false;
}

}  // namespace

GlProgram::~GlProgram() {
  DropPending();
  if (program_) glDeleteProgram(program_);
}

void GlProgram::DropPending() {
  if (vertex_) glDeleteShader(vertex_);
  if (fragment_) glDeleteShader(fragment_);
  if (pending_) glDeleteProgram(pending_);
  pending_ = vertex_ = fragment_ = 0;
}

void GlProgram::Start(const char* vertexSource, const char* fragmentSource) {
  // A second Start discards the unfinished one; the current program stays in use until a Finish
  // succeeds.
  DropPending();
  vertex_ = StartCompile(GL_VERTEX_SHADER, vertexSource);
  fragment_ = StartCompile(GL_FRAGMENT_SHADER, fragmentSource);
  pending_ = glCreateProgram();
  glAttachShader(pending_, vertex_);
  glAttachShader(pending_, fragment_);
  glLinkProgram(pending_);
}

bool GlProgram::Finish(std::string& error) {
  if (!pending_) {
    error = "the program was never started";
    return false;
  }
  GLint ok = GL_FALSE;
  // This query waits for the driver to finish linking, which is why Start leaves it out.
  glGetProgramiv(pending_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The shaders' logs say more than the link's, when one of them failed.
    if (Compiled(vertex_, error) && Compiled(fragment_, error)) {
      GLint length = 0;
      glGetProgramiv(pending_, GL_INFO_LOG_LENGTH, &length);
      std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
      glGetProgramInfoLog(pending_, length, nullptr, log.data());
      error = std::string("link: ") + log.c_str();
    }
    DropPending();
    return false;
  }
  // Only a successful link replaces the old program, so a failed rebuild leaves it usable.
  if (program_) glDeleteProgram(program_);
  program_ = pending_;
  // Cleared before DropPending, which would otherwise delete the program just promoted.
  pending_ = 0;
  DropPending();  // the shaders: the linked program keeps what it needs
  return true;
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
  Start(vertexSource, fragmentSource);
  return Finish(error);
}

bool GlProgram::BuildOnce(const char* vertexSource, const std::string& fragmentSource, std::string_view what) {
  if (program_) return true;
  if (failed_) return false;
  const bool compiles = !pending_;
  if (compiles) Start(vertexSource, fragmentSource.c_str());
  std::string error;
  const bool built = Finish(error);
  if (compiles) ReleaseCompiler();
  if (built) return true;
  // Later calls return at once instead of compiling and logging again, until Forget clears this.
  failed_ = true;
  LogError("A " + std::string(what) + " shader did not build; what it draws is left out: " + error);
  return false;
}

void GlProgram::ReleaseCompiler() {
  if (!compilerHeld_) glReleaseShaderCompiler();
}

std::string FragmentVariant(const std::string& defines, const char* body) {
  // GLSL ES wants the version line before anything else, so the defines follow it.
  return "#version 300 es\n" + defines + body;
}

}  // namespace Engine
