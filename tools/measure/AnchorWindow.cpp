// anchor_window: what a window costs before any game is in it, the anchor
// the game's memory is measured against in the same run. An SDL2 window with
// a GLES 3 context made as the game makes its own (540 x 960, depth, double
// buffered, Mesa's software rasteriser on four threads), drawing for a second:
//   anchor_window clear      clears every frame
//   anchor_window triangle   clears and draws one triangle with one program
// Prints one JSON line with the peak resident memory (VmHWM).
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

GLuint Shader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

GLuint TriangleProgram() {
  const char* vertex = R"(#version 300 es
void main() {
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) - 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
  const char* fragment = R"(#version 300 es
precision mediump float;
out vec4 color;
void main() { color = vec4(0.9, 0.6, 0.2, 1.0); }
)";
  GLuint program = glCreateProgram();
  glAttachShader(program, Shader(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, Shader(GL_FRAGMENT_SHADER, fragment));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool triangle = argc > 1 && std::strcmp(argv[1], "triangle") == 0;
  SDL_setenv("LP_NUM_THREADS", "4", 0);  // as the game asks
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "anchor_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("anchor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "anchor_window: %s\n", SDL_GetError());
    return 1;
  }
  const GLuint program = triangle ? TriangleProgram() : 0;
  if (triangle && !program) {
    std::fprintf(stderr, "anchor_window: the triangle's program did not build\n");
    return 1;
  }
  GLuint vertexArray = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  for (int frame = 0; frame < 60; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0.08f, 0.13f, 0.17f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (program) {
      glUseProgram(program);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    SDL_GL_SwapWindow(window);
    if (frame == 0) {  // the measure times a start to this line, as it times the game's first frame
      glFinish();
      std::printf("{\"presented\": 1}\n");
      std::fflush(stdout);
    }
    SDL_Delay(16);
  }
  if (const char* prefix = std::getenv("MS3D_PROBE_SMAPS"); prefix && *prefix) {  // as window_probe's
    std::ifstream in("/proc/self/smaps");
    std::ofstream(std::string(prefix) + "." + (triangle ? "triangle" : "clear")) << in.rdbuf();
  }
  std::printf("{\"peakResidentKiB\": %ld}\n", PeakResidentKiB());
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
