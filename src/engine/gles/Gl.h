#pragma once
// The one place the renderer gets its GL declarations from: libepoxy where a
// window system loads the functions (desktop, phones), the system's GLES 3
// header where they are linked directly (WebGL 2 under emscripten).
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
