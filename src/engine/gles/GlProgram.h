#pragma once
// A linked GLSL ES 3.00 program. Attribute locations come from the shaders'
// layout qualifiers; uniforms are looked up once by the owner.
#include "engine/gles/Gl.h"

#include <string>

namespace Engine {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure `error` holds the driver's log.
  bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
  GLuint Id() const { return program_; }
  // Drops the name without calling GL: its context is gone.
  void Forget() { program_ = 0; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
};

}  // namespace Engine
