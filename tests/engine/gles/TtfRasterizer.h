#pragma once
// Text through SDL_ttf (FreeType), with light hinting and centred lines: the
// look the game was made with, kept as the reference StbRasterizer is tested
// against.
#include <map>
#include <memory>
#include <string>

#include "engine/gles/FontFile.h"
#include "engine/gles/TextRasterizer.h"

struct _TTF_Font;

namespace Engine {

class TtfRasterizer final : public TextRasterizer {
 public:
  TtfRasterizer();
  ~TtfRasterizer() override;
  TtfRasterizer(const TtfRasterizer&) = delete;
  TtfRasterizer& operator=(const TtfRasterizer&) = delete;

  bool SetFonts(FontFile regular, FontFile bold) override;
  bool HasFonts() const override { return !regular_.empty(); }
  bool Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) override;
  int LineSkip(int pixelSize, bool bold) override;
  int LineHeight(int pixelSize, bool bold) override;

 private:
  struct FontCloser {
    void operator()(_TTF_Font* font) const;
  };
  _TTF_Font* Font(int pixelSize, bool bold);

  std::string regular_, bold_;
  std::map<int, std::unique_ptr<_TTF_Font, FontCloser>> fonts_;  // key: size * 2 + bold
  bool warned_ = false;
};

}  // namespace Engine
