/*
 * Lower-cases the renderer string and looks in it for names used by CPU rasterisers, so "LLVMpipe"
 * matches wherever it stands in the string.
 */
#include "engine/gles/SoftwareRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Engine {

bool IsSoftwareRenderer(std::string_view glRenderer) {
  std::string name(glRenderer);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (std::string_view software : {"llvmpipe", "softpipe", "swiftshader", "software"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace Engine
