#pragma once
// Strings rasterised by the window system's TextRasterizer into single-channel
// GL textures, cached by (string, pixel size, bold). Only a string seen for the
// first time costs an upload; strings not drawn for a while are dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gles/FontFile.h"
#include "engine/gles/Gl.h"
#include "engine/gles/TextRasterizer.h"

namespace Engine {

struct TextTexture {
  GLuint texture = 0;
  int width = 0;
  int height = 0;
};

class TextCache {
 public:
  explicit TextCache(std::unique_ptr<TextRasterizer> rasterizer);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Takes the font files' contents (bold may be empty: regular is used).
  // False when the regular font cannot be read.
  bool SetFonts(FontFile regular, FontFile bold);
  bool HasFonts() const { return rasterizer_ && rasterizer_->HasFonts(); }

  // The texture for one line of text (mipmapped for world text), or null
  // when it cannot be rendered. Coverage is in the red channel, row 0 on top.
  const TextTexture* Get(std::string_view text, int pixelSize, bool bold, bool mipmapped);
  // Distance between baselines of consecutive lines.
  int LineSkip(int pixelSize, bool bold);
  // Height of one rendered line, ascent plus descent.
  int LineHeight(int pixelSize, bool bold);
  // Advances the frame counter and drops long-unused strings.
  void EndFrame();
  // Drops every texture without calling GL (the context is gone); strings
  // are rendered again when next drawn.
  void Forget() {
    entries_.clear();
    spare_.clear();
    texels_ = 0;
  }
  size_t Size() const { return entries_.size(); }

 private:
  struct Key {
    std::string text;
    int size = 0;
    uint8_t flags = 0;
  };
  struct KeyView {
    std::string_view text;
    int size = 0;
    uint8_t flags = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& k) const { return (*this)(KeyView{k.text, k.size, k.flags}); }
    size_t operator()(const KeyView& k) const;
  };
  struct KeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.size == b.size && a.flags == b.flags && std::string_view(a.text) == std::string_view(b.text);
    }
  };
  struct Entry {
    TextTexture texture;
    uint64_t lastUsed = 0;
  };
  bool Render(std::string_view text, int pixelSize, bool bold, bool mipmapped, TextTexture& out);

  void Clear();
  static size_t Texels(const TextTexture& texture);

  std::unique_ptr<TextRasterizer> rasterizer_;
  std::unordered_map<Key, Entry, KeyHash, KeyEqual> entries_;
  // Textures of dropped strings, kept for a new string of the same size: a
  // running clock's digits keep their width, so its new string each frame
  // fills an old texture in place of making one.
  std::vector<TextTexture> spare_;
  uint64_t frame_ = 0;
  size_t texels_ = 0;  // held by all entries
};

}  // namespace Engine
