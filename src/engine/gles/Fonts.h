#pragma once
// The interface's two faces, read the same way by every window backend.
#include <functional>
#include <string>

#include "engine/gles/FontFile.h"

namespace Engine {

class TextCache;

// Reads or maps a font file; false when it is missing.
using FontReader = std::function<bool(const std::string& path, FontFile& file)>;

// Reads the regular and bold faces from the assets ("fonts/..."). A face the
// assets lack is asked of `systemFonts` by its file name, when given (a
// desktop's own copy). Says so when text cannot be drawn at all.
void LoadFonts(TextCache& text, const FontReader& assets, const FontReader& systemFonts = {});

}  // namespace Engine
