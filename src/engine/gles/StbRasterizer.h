#pragma once
// Text through stb_truetype: no window system and no FreeType, so every
// backend (the browser's too) can draw text. Sizes mean what SDL_ttf's point
// sizes mean at 72 dpi (pixels per em), and lines are measured, spaced and
// centred as SDL_ttf does it.
//
// Construct it and hand it to the renderer, then give it the font files:
//   auto renderer = std::make_unique<GlRenderer>(std::make_unique<StbRasterizer>());
//   renderer->Text().SetFonts(regularBytes, boldBytes);  // false: not a font
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gles/FontFile.h"
#include "engine/gles/TextRasterizer.h"

namespace Engine {

class StbRasterizer final : public TextRasterizer {
 public:
  StbRasterizer();
  ~StbRasterizer() override;
  StbRasterizer(const StbRasterizer&) = delete;
  StbRasterizer& operator=(const StbRasterizer&) = delete;

  bool SetFonts(FontFile regular, FontFile bold) override;
  bool HasFonts() const override { return regular_ != nullptr; }
  bool Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) override;
  int LineSkip(int pixelSize, bool bold) override;
  int LineHeight(int pixelSize, bool bold) override;

 private:
  struct Face;
  const Face* FaceFor(bool bold) const;
  const std::vector<unsigned char>& Glyph(const Face& face, int pixelSize, int glyph, float shiftX, int width,
                                          int height);

  std::unique_ptr<Face> regular_, bold_;
  // A running clock makes a new string every frame from the same few glyphs:
  // each glyph's coverage is rasterised once per face, size and subpixel shift.
  using GlyphKey = std::tuple<const Face*, int, int, std::uint32_t>;
  std::map<GlyphKey, std::vector<unsigned char>> glyphs_;
  std::size_t glyphBytes_ = 0;  // held within a mebibyte
};

}  // namespace Engine
