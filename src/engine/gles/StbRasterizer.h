#pragma once
// Text through stb_truetype: no window system and no FreeType, so every
// backend (the browser's too) can draw text. Sizes mean what SDL_ttf's point
// sizes mean at 72 dpi (pixels per em), and lines are measured, spaced and
// centred as SDL_ttf does it.
//
// Construct it and hand it to the renderer, then give it the font files:
//   auto renderer = std::make_unique<GlRenderer>(std::make_unique<StbRasterizer>());
//   renderer->Text().SetFonts(regularBytes, boldBytes);  // false: not a font
#include <memory>
#include <string>

#include "engine/gles/TextRasterizer.h"

namespace Engine {

class StbRasterizer final : public TextRasterizer {
 public:
  StbRasterizer();
  ~StbRasterizer() override;
  StbRasterizer(const StbRasterizer&) = delete;
  StbRasterizer& operator=(const StbRasterizer&) = delete;

  bool SetFonts(std::string regular, std::string bold) override;
  bool HasFonts() const override { return regular_ != nullptr; }
  bool Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) override;
  int LineSkip(int pixelSize, bool bold) override;
  int LineHeight(int pixelSize, bool bold) override;

 private:
  struct Face;
  const Face* FaceFor(bool bold) const;

  std::unique_ptr<Face> regular_, bold_;
};

}  // namespace Engine
