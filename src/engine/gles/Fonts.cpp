/*
 * Finds the regular and bold faces separately, in the assets or else through the system's reader,
 * and hands both to the text cache, whose answer decides the last warning.
 */
#include "engine/gles/Fonts.h"

#include "engine/Logger.h"
#include "engine/gles/TextCache.h"

namespace Engine {
namespace {
constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr const char* kBold = "DejaVuSans-Bold.ttf";

// Empty when neither has it; `fromSystem` tells where it came from.
FontFile ReadFace(const char* fileName, const FontReader& assets, const FontReader& systemFonts, bool& fromSystem) {
  FontFile file;
  fromSystem = false;
  if (assets(std::string("fonts/") + fileName, file)) return file;
  // An empty std::function throws when called, so the optional reader is tested first.
  fromSystem = systemFonts && systemFonts(fileName, file);
  // A reader that failed may still have touched the file, so a fresh empty one is returned.
  return fromSystem ? file : FontFile();
}
}  // namespace

void LoadFonts(TextCache& text, const FontReader& assets, const FontReader& systemFonts) {
  bool regularFromSystem = false, boldFromSystem = false;
  FontFile regular = ReadFace(kRegular, assets, systemFonts, regularFromSystem);
  FontFile bold = ReadFace(kBold, assets, systemFonts, boldFromSystem);
  if (regularFromSystem) LogWarning("The font is missing from the assets; using the system's copy");
  if (!text.SetFonts(std::move(regular), std::move(bold)))
    LogWarning("No font could be loaded; text will not be drawn");
}

}  // namespace Engine
