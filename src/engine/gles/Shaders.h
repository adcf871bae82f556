#pragma once
// GLSL ES 3.00 sources for the renderer's three programs.

namespace Engine::Shaders {

// World meshes, instanced.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
out vec3 vToEye;
out vec3 vNormal;
out vec2 vUV;
flat out vec4 vColor;  // one per instance: nothing to interpolate
void main() {
  vec4 world = iModel * vec4(aPosition, 1.0);
  // Linear in the position, so interpolating it is exact.
  vToEye = uCameraPosition - world.xyz;
  vNormal = iNormal * aNormal;
  vUV = aUV;
  vColor = iColor;
  gl_Position = uViewProjection * world;
}
)";

// One program per variant (LIT, TEXTURED: unlit and emissive share one),
// defined before this source: a software rasteriser runs every branch for
// every pixel, so a plain mesh pays for none of the text's. With LIT 2 one
// program does both, lit or not as uLit says: unlit pixels then pay for the
// lighting, but llvmpipe compiles and holds one program and its draw states
// where it held two.
inline constexpr const char* kMeshFragment = R"(
precision highp float;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLight;  // colour times intensity
uniform float uAmbient;
uniform bool uLit;
in vec3 vToEye;
in vec3 vNormal;
in vec2 vUV;
flat in vec4 vColor;
out vec4 outColor;
void main() {
  vec4 color = vColor;
#if TEXTURED
  // A text's empty texels leave no depth behind. (Untextured meshes need no
  // discard: the opaque ones are opaque, and the others write no depth.)
  color.a *= texture(uTexture, vUV).r;
  if (color.a < 0.004) discard;
#endif
#if !LIT
  outColor = color;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = -uLightDirection;
  float diffuse = max(dot(n, toLight), 0.0);
  vec3 lit = color.rgb * (uAmbient + uLight * diffuse);
  // A small highlight so solid parts read as solid; its 48th power by
  // squaring (h^16 cubed): pow() costs a software rasteriser a logarithm and
  // an exponential per pixel.
  vec3 toEye = normalize(vToEye);
  float h = max(dot(n, normalize(toLight + toEye)), 0.0);
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  float highlight = diffuse > 0.0 ? h * h * h : 0.0;
  lit += uLight * (highlight * 0.18);
#if LIT == 2
  outColor = uLit ? vec4(lit, color.a) : color;
#else
  outColor = vec4(lit, color.a);
#endif
#endif
}
)";

// Interface items on a quad made from gl_VertexID. Output is premultiplied.
inline constexpr const char* kUiVertex = R"(#version 300 es
uniform vec4 uRect;
uniform vec2 uScreen;
uniform vec4 uUV;
out vec2 vPixel;
out vec2 vUV;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 pixel = uRect.xy + corner * uRect.zw;
  vPixel = pixel;
  vUV = mix(uUV.xy, uUV.zw, corner);
  gl_Position = vec4(pixel / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program per kind of item (KIND, defined before this source): a software
// rasteriser runs every branch of a shader for every pixel, so a shade over
// the screen would otherwise pay for the ring's arc tangent and two texture
// reads. Kinds: 0 panel, 1 ring, 2 text or image, 3 plain fill, and 4 a panel
// or a text or image as uTextured says (one program for both, where a
// program costs more than a panel's texture read).
inline constexpr const char* kUiFragment = R"(
precision highp float;
uniform vec4 uColor;
uniform vec4 uOutlineColor;
uniform vec4 uShape;  // centre xy, half size zw (ring: outer radius in z, inner in w)
uniform float uRadius;
uniform float uOutline;
uniform float uFill;
uniform sampler2D uTexture;
uniform bool uCoverage;
uniform bool uTextured;
in vec2 vPixel;
in vec2 vUV;
out vec4 outColor;

vec4 Premultiplied(vec4 c) { return vec4(c.rgb * c.a, c.a); }

float RoundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec4 Panel() {
  float d = RoundedBox(vPixel - uShape.xy, uShape.zw, uRadius);
  vec4 c = Premultiplied(uColor);
  if (uOutline > 0.0) c = mix(Premultiplied(uOutlineColor), c, clamp(0.5 - (d + uOutline), 0.0, 1.0));
  return c * clamp(0.5 - d, 0.0, 1.0);
}

// A text's coverage (in .r) or an image, from one read either way.
vec4 Textured() {
  vec4 t = texture(uTexture, vUV);
  float a = t.r * uColor.a;
  return uCoverage ? vec4(uColor.rgb * a, a) : t * Premultiplied(uColor);
}

void main() {
#if KIND == 3
  outColor = Premultiplied(uColor);
#elif KIND == 0
  outColor = Panel();
#elif KIND == 1
  vec2 p = vPixel - uShape.xy;
  float r = length(p);
  float coverage = clamp(0.5 - max(r - uShape.z, uShape.w - r), 0.0, 1.0);
  // Clockwise from 12 o'clock: atan(x, y) is 0 straight up and grows towards +x.
  float angle = atan(p.x, p.y);
  if (angle < 0.0) angle += 6.28318531;
  float filled = uFill >= 1.0 ? 1.0
               : uFill <= 0.0 ? 0.0
               : clamp(min(angle, uFill * 6.28318531 - angle) * r + 0.5, 0.0, 1.0);
  vec4 track = uOutlineColor.a > 0.0 ? uOutlineColor : vec4(uColor.rgb, uColor.a * 0.2);
  outColor = mix(Premultiplied(track), Premultiplied(uColor), filled) * coverage;
#elif KIND == 2
  outColor = Textured();
#else
  outColor = uTextured ? Textured() : Panel();
#endif
}
)";

// Separable Gaussian blur on a full-screen triangle; uTaps = 0 copies.
inline constexpr const char* kBlurVertex = R"(#version 300 es
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kBlurFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uSource;
uniform vec2 uStep;
uniform int uTaps;
uniform float uWeights[33];
in vec2 vUV;
out vec4 outColor;
void main() {
  vec4 sum = texture(uSource, vUV) * uWeights[0];
  for (int i = 1; i <= uTaps; ++i) {
    vec2 offset = uStep * float(i);
    sum += (texture(uSource, vUV + offset) + texture(uSource, vUV - offset)) * uWeights[i];
  }
  outColor = sum;
}
)";

}  // namespace Engine::Shaders
