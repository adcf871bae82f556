/*
 * Turns strings into white, alpha-only GL textures and keeps them for reuse. Get looks up text,
 * size and flags, and on a miss has Render draw the text with a font that Font opens once per size
 * and weight. Get stamps the entry with the current frame, and EndFrame, meant to run once per
 * frame, deletes textures left unused for long. SetFonts must succeed first; without a font Get
 * returns null. Calls that create or delete textures need the GL context current.
 */
#include "platform/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "platform/Logger.h"

namespace Engine {
namespace {

// Separate bits, so one byte can hold both choices.
constexpr uint8_t kBold = 1, kMipmapped = 2;
constexpr uint64_t kUnusedFramesBeforeDrop = 180;
constexpr uint64_t kSweepEveryFrames = 60;

}  // namespace

void TextCache::FontCloser::operator()(_TTF_Font* font) const { TTF_CloseFont(font); }

// Multiplying the size by 4 leaves the two low bits for the flags: size 16, bold and mipmapped,
// gives 67.
size_t TextCache::KeyHash::operator()(const KeyView& k) const {
  size_t h = std::hash<std::string_view>{}(k.text);
  return h ^ (static_cast<size_t>(k.size) * 4 + k.flags) * 0x9e3779b97f4a7c15ull;
}

// A failed start is only logged; fonts then fail to open and callers get the fallbacks.
TextCache::TextCache() {
  if (TTF_Init() != 0) LogWarning(std::string("SDL_ttf did not start: ") + TTF_GetError());
}

TextCache::~TextCache() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.texture.texture);
  entries_.clear();
  // Fonts must be closed before TTF_Quit shuts the library down.
  fonts_.clear();
  if (TTF_WasInit()) TTF_Quit();
}

bool TextCache::SetFonts(std::string regular, std::string bold) {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.texture.texture);
  entries_.clear();
  // Open fonts still read from the old bytes, so they are closed before those strings are
  // replaced.
  fonts_.clear();
  regular_ = std::move(regular);
  bold_ = std::move(bold);
  if (regular_.empty()) return false;
  // Opening one size proves the bytes are a font.
  if (!Font(16, false)) {
    // With no bytes left, Font returns null at once instead of trying the bad data again.
    regular_.clear();
    return false;
  }
  return true;
}

_TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  if (regular_.empty()) return nullptr;
  // Falling back before the key is made lets bold share the regular font. Otherwise size 16 has
  // key 32 for regular and 33 for bold.
  if (bold && bold_.empty()) bold = false;
  int key = pixelSize * 2 + (bold ? 1 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string& bytes = bold ? bold_ : regular_;
  // The font reads its bytes lazily from memory that this cache keeps alive.
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands source over to SDL_ttf, which closes it with the font, or at once if opening
  // fails.
  TTF_Font* font = source ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
  if (!font) {
    if (!warned_) LogWarning(std::string("Cannot open the interface font: ") + TTF_GetError());
    warned_ = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
  return fonts_.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(font)).first->second.get();
}

// Without a font the pixel size stands in, so layout still gets a usable height.
int TextCache::LineSkip(int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  return font ? TTF_FontLineSkip(font) : pixelSize;
}

int TextCache::LineHeight(int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  return font ? TTF_FontHeight(font) : pixelSize;
}

// The pointer stays good only while the entry is cached, so ask again each frame; that also renews
// the stamp. A failed render is not stored and is tried again on the next call.
const TextTexture* TextCache::Get(std::string_view text, int pixelSize, bool bold, bool mipmapped) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  uint8_t flags = static_cast<uint8_t>((bold ? kBold : 0) | (mipmapped ? kMipmapped : 0));
  auto it = entries_.find(KeyView{text, pixelSize, flags});
  if (it == entries_.end()) {
    Entry entry;
    if (!Render(text, pixelSize, bold, mipmapped, entry.texture)) return nullptr;
    it = entries_.emplace(Key{std::string(text), pixelSize, flags}, entry).first;
  }
  it->second.lastUsed = frame_;
  return &it->second.texture;
}

bool TextCache::Render(std::string_view text, int pixelSize, bool bold, bool mipmapped, TextTexture& out) {
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return false;
  // SDL_ttf needs a terminating null, which a string_view does not promise.
  std::string line(text);
  // A wrap width of 0 breaks lines only at newlines.
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, line.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!surface) return false;

  // Glyphs are white, so the alpha channel is all the image there is.
  std::vector<uint8_t> coverage(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
  SDL_LockSurface(surface);
  const SDL_PixelFormat* format = surface->format;
  for (int y = 0; y < surface->h; ++y) {
    // Rows are found through pitch, since a surface row may be longer than its pixels; coverage is
    // packed without gaps.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      coverage[static_cast<size_t>(y * surface->w + x)] =
          static_cast<uint8_t>((row[x] & format->Amask) >> format->Ashift);
  }
  SDL_UnlockSurface(surface);
  out.width = surface->w;
  out.height = surface->h;
  SDL_FreeSurface(surface);

  glGenTextures(1, &out.texture);
  glBindTexture(GL_TEXTURE_2D, out.texture);
  // Rows are packed bytes. With the default alignment of 4, a width of 5 would be read as 8 bytes
  // per row and skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, out.width, out.height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmapped) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // The GL default filter expects mipmaps, and a texture without them would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return true;
}

// A text last used in frame 10 may go once the count passes 190, but sweeps run only at multiples
// of 60, so it is deleted at 240.
void TextCache::EndFrame() {
  ++frame_;
  if (frame_ % kSweepEveryFrames != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastUsed + kUnusedFramesBeforeDrop < frame_) {
      glDeleteTextures(1, &it->second.texture.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Engine
