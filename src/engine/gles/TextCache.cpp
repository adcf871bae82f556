/*
 * Keeps rendered strings as GL textures between frames. Get looks a string up and, on a miss, has
 * Render rasterise and upload it, then stamps the entry with the current frame; EndFrame, meant to
 * run once a frame, advances that count and retires entries by their stamps. Retired plain
 * textures wait in a spare list, where Render looks for one of equal size to refill. The
 * destructor deletes textures, so it needs the GL context unless Forget has emptied the cache.
 */
#include "engine/gles/TextCache.h"

#include <algorithm>

namespace Engine {
namespace {

constexpr uint8_t kBold = 1, kMipmapped = 2;
// A running clock makes a new string every frame: its old ones go soon, and
// the texels held never pass a budget.
constexpr uint64_t kUnusedFramesBeforeDrop = 30;
constexpr uint64_t kSweepEveryFrames = 10;
constexpr size_t kTexelBudget = size_t(1) << 20;
constexpr size_t kMostSpareTextures = 16;

}  // namespace

// The Key overload forwards here, so a stored string and a view of it hash alike and Get can look
// up without copying. Flags stay below 4, so size * 4 + flags differs for each pair: size 20 in
// bold gives 81.
size_t TextCache::KeyHash::operator()(const KeyView& k) const {
  size_t h = std::hash<std::string_view>{}(k.text);
  return h ^ (static_cast<size_t>(k.size) * 4 + k.flags) * 0x9e3779b97f4a7c15ull;
}

TextCache::TextCache(std::unique_ptr<TextRasterizer> rasterizer) : rasterizer_(std::move(rasterizer)) {}

TextCache::~TextCache() { Clear(); }

void TextCache::Clear() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.texture.texture);
  for (TextTexture& spare : spare_) glDeleteTextures(1, &spare.texture);
  spare_.clear();
  entries_.clear();
  texels_ = 0;
}

bool TextCache::SetFonts(FontFile regular, FontFile bold) {
  // Textures made with the old font would otherwise still be found by their keys.
  Clear();
  return rasterizer_ && rasterizer_->SetFonts(std::move(regular), std::move(bold));
}

int TextCache::LineSkip(int pixelSize, bool bold) {
  return HasFonts() ? rasterizer_->LineSkip(pixelSize, bold) : pixelSize;
}

int TextCache::LineHeight(int pixelSize, bool bold) {
  return HasFonts() ? rasterizer_->LineHeight(pixelSize, bold) : pixelSize;
}

// The pointer survives the adding of other strings, but EndFrame may erase its entry. A failed
// render is not stored, so the next call tries again.
const TextTexture* TextCache::Get(std::string_view text, int pixelSize, bool bold, bool mipmapped) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  uint8_t flags = static_cast<uint8_t>((bold ? kBold : 0) | (mipmapped ? kMipmapped : 0));
  auto it = entries_.find(KeyView{text, pixelSize, flags});
  if (it == entries_.end()) {
    Entry entry;
    if (!Render(text, pixelSize, bold, mipmapped, entry.texture)) return nullptr;
    it = entries_.emplace(Key{std::string(text), pixelSize, flags}, entry).first;
    texels_ += Texels(entry.texture);
  }
  it->second.lastUsed = frame_;
  return &it->second.texture;
}

bool TextCache::Render(std::string_view text, int pixelSize, bool bold, bool mipmapped, TextTexture& out) {
  if (!HasFonts()) return false;
  TextBitmap bitmap;
  if (!rasterizer_->Render(text, pixelSize, bold, bitmap) || bitmap.width <= 0 || bitmap.height <= 0) return false;
  out.width = bitmap.width;
  out.height = bitmap.height;

  // Rows are packed without padding; at GL's default alignment of 4, a row 5 pixels wide would be
  // read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!mipmapped) {
    // The most recently dropped first: the oldest spares are the first to go stale.
    auto same = std::find_if(spare_.rbegin(), spare_.rend(),
                             [&](const TextTexture& t) { return t.width == out.width && t.height == out.height; });
    if (same != spare_.rend()) {
      out.texture = same->texture;
      // A reverse iterator's base() points one element past it, so stepping on first gives the
      // forward iterator to the same texture.
      spare_.erase(std::next(same).base());
      glBindTexture(GL_TEXTURE_2D, out.texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, out.width, out.height, GL_RED, GL_UNSIGNED_BYTE, bitmap.coverage.data());
      return true;
    }
  }
  glGenTextures(1, &out.texture);
  glBindTexture(GL_TEXTURE_2D, out.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, out.width, out.height, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.coverage.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmapped) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return true;
}

size_t TextCache::Texels(const TextTexture& texture) {
  return static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height);
}

// Get stamps entries with the count before this increment, so those of the frame just ended hold
// frame_ - 1. When the count reaches 100, a normal sweep keeps stamps from 70 up and drops 69.
void TextCache::EndFrame() {
  const bool overBudget = texels_ > kTexelBudget;
  ++frame_;
  if (frame_ % kSweepEveryFrames != 0 && !overBudget) return;
  // Over budget, everything not drawn in the frame just ended goes.
  const uint64_t keepFrom =
      overBudget ? frame_ - 1 : (frame_ > kUnusedFramesBeforeDrop ? frame_ - kUnusedFramesBeforeDrop : 0);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastUsed < keepFrom) {
      texels_ -= Texels(it->second.texture);
      const bool plain = (it->first.flags & kMipmapped) == 0;
      // Over budget, textures are deleted so that their memory is given back; spares are not
      // counted in texels_. Mipmapped ones are not kept, as Render refills a spare without
      // rebuilding its mip levels.
      if (plain && !overBudget && spare_.size() < kMostSpareTextures) spare_.push_back(it->second.texture);
      else glDeleteTextures(1, &it->second.texture.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Engine
