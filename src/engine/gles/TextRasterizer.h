#pragma once
// Turns one string into a coverage bitmap. The backend supplies it (each one
// uses StbRasterizer), so the renderer itself depends on no font library.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gles/FontFile.h"

namespace Engine {

struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // one byte a pixel, row 0 on top
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // Takes the font files' contents (bold may be empty: regular is used).
  // False when the regular font cannot be read.
  virtual bool SetFonts(FontFile regular, FontFile bold) = 0;
  virtual bool HasFonts() const = 0;
  // One line (or several, split at '\n' and centred), or false.
  virtual bool Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) = 0;
  // Distance between baselines of consecutive lines.
  virtual int LineSkip(int pixelSize, bool bold) = 0;
  // Height of one rendered line, ascent plus descent.
  virtual int LineHeight(int pixelSize, bool bold) = 0;
};

}  // namespace Engine
