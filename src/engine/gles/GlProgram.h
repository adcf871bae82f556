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
  // The same in two halves. Start asks for the compile and link and asks
  // nothing back, so a browser's GPU process works on it while the page does
  // other things; Finish waits for the answer. Finish without Start fails.
  void Start(const char* vertexSource, const char* fragmentSource);
  bool Finish(std::string& error);
  bool Started() const { return pending_ != 0; }
  // Neither built, started nor given up on.
  bool Unbuilt() const { return !program_ && !pending_ && !failed_; }
  // For a program made when first needed: builds it (or finishes the one
  // started) unless it is built or has failed before; a failure is logged
  // once, naming `what`.
  bool BuildOnce(const char* vertexSource, const std::string& fragmentSource, std::string_view what);
  GLuint Id() const { return program_; }
  // Drops the names without calling GL: its context is gone.
  void Forget() {
    program_ = pending_ = vertex_ = fragment_ = 0;
    failed_ = false;
  }
  GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

  // Mesa keeps its compiler's memory (several MiB) until told it may go, and
  // building the next program after that sets the compiler up again. While
  // the compiler is held, ReleaseCompiler does nothing: a window holds it
  // through its first frame, whose programs are built as they are drawn.
  static void HoldCompiler(bool held) { compilerHeld_ = held; }
  static void ReleaseCompiler();

 private:
  void DropPending();

  GLuint program_ = 0;
  GLuint pending_ = 0, vertex_ = 0, fragment_ = 0;  // started, not yet finished
  bool failed_ = false;
  static inline bool compilerHeld_ = false;
};

// A fragment source that starts with `defines` ("#define KIND 2\n"), for a
// body written without its version line.
std::string FragmentVariant(const std::string& defines, const char* body);

}  // namespace Engine
