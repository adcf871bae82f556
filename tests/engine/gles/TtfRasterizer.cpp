/*
 * Draws text with SDL_ttf and returns it as one byte of coverage per pixel. SetFonts copies the
 * font bytes, Font opens a font for a size and weight on first use and keeps it, and the metrics
 * and Render all go through Font. The open fonts read from the copied bytes, so they must be
 * closed before those strings change.
 */
#include "TtfRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/Logger.h"

namespace Engine {

void TtfRasterizer::FontCloser::operator()(_TTF_Font* font) const { TTF_CloseFont(font); }

TtfRasterizer::TtfRasterizer() {
  // A failed start is only logged; opening a font then fails too, and the methods fall back or
  // return false.
  if (TTF_Init() != 0) LogWarning(std::string("SDL_ttf did not start: ") + TTF_GetError());
}

TtfRasterizer::~TtfRasterizer() {
  // Closed here because members are destroyed only after this body, when TTF_Quit may already have
  // shut the library down.
  fonts_.clear();
  if (TTF_WasInit()) TTF_Quit();
}

bool TtfRasterizer::SetFonts(FontFile regular, FontFile bold) {
  // This must come before the strings are replaced, as the open fonts still point into them.
  fonts_.clear();
  regular_ = std::string(regular.Bytes());
  bold_ = std::string(bold.Bytes());
  if (regular_.empty()) return false;
  // Opening one size proves the bytes are a font.
  if (!Font(16, false)) {
    // With no bytes left, Font returns null at once from now on.
    regular_.clear();
    return false;
  }
  return true;
}

_TTF_Font* TtfRasterizer::Font(int pixelSize, bool bold) {
  if (regular_.empty()) return nullptr;
  if (bold && bold_.empty()) bold = false;
  // Size and weight share one number: 16 regular is 32 and 16 bold is 33. Bold without a bold font
  // was turned off above, so it shares the regular entry.
  int key = pixelSize * 2 + (bold ? 1 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string& bytes = bold ? bold_ : regular_;
  // The font reads its bytes lazily from memory that this object keeps alive.
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands the source to SDL_ttf, which frees it with the font or when opening fails.
  TTF_Font* font = source ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
  if (!font) {
    if (!warned_) LogWarning(std::string("Cannot open the interface font: ") + TTF_GetError());
    warned_ = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
  // The map owns the font, so the returned pointer is good only until fonts_ is cleared.
  return fonts_.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(font)).first->second.get();
}

int TtfRasterizer::LineSkip(int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  return font ? TTF_FontLineSkip(font) : pixelSize;
}

int TtfRasterizer::LineHeight(int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  return font ? TTF_FontHeight(font) : pixelSize;
}

bool TtfRasterizer::Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) {
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return false;
  // A string_view need not end in a zero byte, which the C call relies on.
  std::string line(text);
  // A wrap width of 0 breaks lines only at newlines.
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, line.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!surface) return false;

  // Glyphs are white, so the alpha channel is all the image there is.
  out.width = surface->w;
  out.height = surface->h;
  out.coverage.assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h), 0);
  SDL_LockSurface(surface);
  const SDL_PixelFormat* format = surface->format;
  for (int y = 0; y < surface->h; ++y) {
    // Rows are stepped by pitch, in bytes, since a surface may pad them, while the output is
    // packed with no gaps.
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      out.coverage[static_cast<size_t>(y * surface->w + x)] =
          static_cast<uint8_t>((row[x] & format->Amask) >> format->Ashift);
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace Engine
