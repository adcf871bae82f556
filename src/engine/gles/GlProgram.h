#pragma once
// A linked GLSL ES 3.00 program. Attribute locations come from the shaders'
// layout qualifiers; uniforms are looked up once by the owner.
#include "engine/gles/Gl.h"

#include <string>
#include <string_view>

namespace Engine {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure `error` holds the driver's log.
  bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
  // For a program made when first needed: builds it unless it is built or
  // has failed before; a failure is logged once, naming `what`.
  bool BuildOnce(const char* vertexSource, const std::string& fragmentSource, std::string_view what);
  GLuint Id() const { return program_; }
  // Drops the name without calling GL: its context is gone.
  void Forget() {
    program_ = 0;
    failed_ = false;
  }
  GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
  bool failed_ = false;
};

// A fragment source that starts with `defines` ("#define KIND 2\n"), for a
// body written without its version line.
std::string FragmentVariant(const std::string& defines, const char* body);

}  // namespace Engine
