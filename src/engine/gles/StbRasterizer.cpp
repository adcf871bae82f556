/*
 * Renders UTF-8 text into bitmaps of one coverage byte a pixel. SetFonts opens the regular and the
 * optional bold font as a Face each, and until it succeeds Render returns false. Render splits the
 * text into lines, lays each out as glyph boxes along a fractional pen, then merges the glyphs
 * into a bitmap as wide as the widest line. Glyph pixels come from a cache that outlives a single
 * render and is keyed by Face address, so it is emptied whenever the faces change.
 */
#include "engine/gles/StbRasterizer.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/Logger.h"

namespace Engine {

namespace {

// The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the bits already
// gathered. The caller makes sure that at + size lies inside bytes.
std::uint32_t ReadBigEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// stb_truetype trusts the table directory and reads wherever it points, so
// the directory is checked against the file's length first: a cut or foreign
// file is refused instead of read past its end.
bool HasWholeTables(std::string_view bytes) {
  constexpr std::size_t kHeader = 12, kRecord = 16;
  if (bytes.size() < kHeader) return false;
  const std::uint32_t numTables = ReadBigEndian(bytes, 4, 2);
  // The records themselves must fit before their fields are read: 10 tables need 12 + 10 * 16 =
  // 172 bytes.
  if (numTables == 0 || kHeader + numTables * kRecord > bytes.size()) return false;
  for (std::uint32_t i = 0; i < numTables; ++i) {
    const std::size_t record = kHeader + i * kRecord;
    // Both fields are 32 bits wide; held in 64 bits, their sum cannot wrap round to a small number
    // and pass the test.
    const std::uint64_t offset = ReadBigEndian(bytes, record + 8, 4);
    const std::uint64_t length = ReadBigEndian(bytes, record + 12, 4);
    if (offset + length > bytes.size()) return false;
  }
  return true;
}

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<int> CodePoints(std::string_view text) {
  std::vector<int> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length, 0 for a byte that cannot start one. For
    // 0xC3 0xA9 the length is 2, the lead keeps 0xC3 & 0x1F = 3, and 3 << 6 | 0x29 gives 0xE9.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    int point = length == 1 ? lead : length == 0 ? 0 : lead & (0x7F >> length);
    bool whole = length > 0 && i + length <= text.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      point = point << 6 | (next & 0x3F);
    }
    points.push_back(whole ? point : 0xFFFD);
    // A broken sequence advances by one byte only, so a valid character right after it is still
    // found.
    i += whole ? length : 1;
  }
  return points;
}

// Returns views into text, at least one even when it is empty. A trailing '\n' adds an empty last
// line, which still takes up height in Render.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

struct StbRasterizer::Face {
  FontFile file;  // stbtt_fontinfo points into its bytes
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  // font units

  // SDL_ttf's metrics: each rounded up from the font's own at the em size.
  float Scale(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize)); }
  int Ascent(int pixelSize) const { return static_cast<int>(std::ceil(ascent * Scale(pixelSize))); }
  // Descent is normally negative, so subtracting it adds to the height. With 1000 units per em at
  // 20 pixels the scale is 0.02: ascent 930 and descent -240 give ceil(23.4) = 24.
  int Height(int pixelSize) const { return static_cast<int>(std::ceil((ascent - descent) * Scale(pixelSize))); }
  int LineSkip(int pixelSize) const {
    return static_cast<int>(std::ceil((ascent - descent + lineGap) * Scale(pixelSize)));
  }
};

namespace {

// One glyph placed on a line, its box relative to the line's left edge and baseline.
struct PlacedGlyph {
  int glyph;
  float shiftX;  // subpixel part of the pen position
  int x0, y0, x1, y1;
};

struct LineLayout {
  std::vector<PlacedGlyph> glyphs;
  int left = 0;  // leftmost pixel, 0 or less when a glyph overhangs the pen's start
  int width = 0;
};

// A pen at 10.3 is split into a whole 10, added to the glyph's box, and a shift of 0.3, handed to
// the rasteriser, so rounding errors do not pile up along the line.
LineLayout Layout(const stbtt_fontinfo& info, float scale, std::string_view line) {
  LineLayout layout;
  float pen = 0;
  int right = 0;
  int previous = 0;
  for (const int point : CodePoints(line)) {
    const int glyph = stbtt_FindGlyphIndex(&info, point);
    // Kerning moves the pen before the glyph is placed. Glyph 0, the font's missing glyph, is not
    // kerned with the one after it.
    if (previous) pen += scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&info, previous, glyph));
    previous = glyph;
    const float whole = std::floor(pen);
    PlacedGlyph placed{glyph, pen - whole, 0, 0, 0, 0};
    stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale, scale, placed.shiftX, 0, &placed.x0, &placed.y0, &placed.x1,
                                    &placed.y1);
    const int offset = static_cast<int>(whole);
    placed.x0 += offset;
    placed.x1 += offset;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    pen += scale * static_cast<float>(advance);
    // A space has an empty box and widens the line through the pen alone.
    if (placed.x1 > placed.x0) {
      layout.left = std::min(layout.left, placed.x0);
      right = std::max(right, placed.x1);
    }
    layout.glyphs.push_back(placed);
  }
  // The pen's end counts as well as the pixels, so trailing spaces take part in centring.
  right = std::max(right, static_cast<int>(std::ceil(pen)));
  layout.width = right - layout.left;
  return layout;
}

}  // namespace

StbRasterizer::StbRasterizer() = default;
StbRasterizer::~StbRasterizer() = default;

bool StbRasterizer::SetFonts(FontFile regular, FontFile bold) {
  const auto open = [](FontFile file) -> std::unique_ptr<Face> {
    if (!HasWholeTables(file.Bytes())) return nullptr;
    auto face = std::make_unique<Face>();
    // The bytes are moved into the face before their address is taken, because stbtt_fontinfo
    // keeps that pointer as long as the face lives.
    face->file = std::move(file);
    const auto* data = reinterpret_cast<const unsigned char*>(face->file.Bytes().data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    // Only a font that starts at byte 0 is accepted, since that is where HasWholeTables read the
    // table directory; a font collection is refused.
    if (offset != 0 || !stbtt_InitFont(&face->info, data, offset)) return nullptr;
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    if (face->ascent - face->descent <= 0) return nullptr;
    return face;
  };
  // The keys hold Face addresses, and a new Face may be allocated where an old one was, so the old
  // glyphs must go.
  glyphs_.clear();
  glyphBytes_ = 0;
  regular_ = open(std::move(regular));
  bold_.reset();
  if (!regular_) {
    LogWarning("Cannot open the interface font: it is not a whole TrueType font");
    return false;
  }
  if (!bold.Empty()) {
    bold_ = open(std::move(bold));
    if (!bold_) LogWarning("Cannot open the bold interface font; bold text uses the regular one");
  }
  return true;
}

// Null until SetFonts has succeeded; bold without a bold face falls back to regular.
const StbRasterizer::Face* StbRasterizer::FaceFor(bool bold) const {
  return bold && bold_ ? bold_.get() : regular_.get();
}

int StbRasterizer::LineSkip(int pixelSize, bool bold) {
  const Face* face = FaceFor(bold);
  return face ? face->LineSkip(pixelSize) : pixelSize;
}

int StbRasterizer::LineHeight(int pixelSize, bool bold) {
  const Face* face = FaceFor(bold);
  return face ? face->Height(pixelSize) : pixelSize;
}

// Rasterises on a miss only. The reference holds until the next call, which may empty the cache,
// so Render copies each glyph out before asking for another. Width and height are not in the key
// because they follow from its other parts.
const std::vector<unsigned char>& StbRasterizer::Glyph(const Face& face, int pixelSize, int glyph, float shiftX,
                                                       int width, int height) {
  constexpr std::size_t kMostBytes = std::size_t{1} << 20;
  std::uint32_t shiftBits = 0;
  std::memcpy(&shiftBits, &shiftX, sizeof shiftBits);
  const GlyphKey key{&face, pixelSize, glyph, shiftBits};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // No order of use is kept, so the whole cache goes when the next glyph would pass the limit.
  if (glyphBytes_ + bytes > kMostBytes) {
    glyphs_.clear();
    glyphBytes_ = 0;
  }
  glyphBytes_ += bytes;
  std::vector<unsigned char>& pixels = glyphs_[key];
  pixels.assign(bytes, 0);
  const float scale = face.Scale(pixelSize);
  stbtt_MakeGlyphBitmapSubpixel(&face.info, pixels.data(), width, height, width, scale, scale, shiftX, 0, glyph);
  return pixels;
}

// On false, out is left as it was: it is written only once the text has proved to have some width.
bool StbRasterizer::Render(std::string_view text, int pixelSize, bool bold, TextBitmap& out) {
  const Face* face = FaceFor(bold);
  if (!face || text.empty() || pixelSize <= 0) return false;
  const float scale = face->Scale(pixelSize);
  std::vector<LineLayout> layouts;
  int width = 0;
  for (const std::string_view line : Lines(text)) {
    layouts.push_back(Layout(face->info, scale, line));
    width = std::max(width, layouts.back().width);
  }
  if (width <= 0) return false;
  const int lineSkip = face->LineSkip(pixelSize);
  const int ascent = face->Ascent(pixelSize);
  out.width = width;
  // Three lines with a skip of 25 and a height of 24 give 2 * 25 + 24 = 74 rows.
  out.height = static_cast<int>(layouts.size() - 1) * lineSkip + face->Height(pixelSize);
  out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);

  for (std::size_t index = 0; index < layouts.size(); ++index) {
    const LineLayout& layout = layouts[index];
    const int lineX = (width - layout.width) / 2 - layout.left;
    const int baseline = static_cast<int>(index) * lineSkip + ascent;
    for (const PlacedGlyph& g : layout.glyphs) {
      const int w = g.x1 - g.x0, h = g.y1 - g.y0;
      if (w <= 0 || h <= 0) continue;
      const std::vector<unsigned char>& glyphPixels = Glyph(*face, pixelSize, g.glyph, g.shiftX, w, h);
      // Neighbouring glyphs can overlap by a pixel: keep the stronger coverage.
      for (int y = 0; y < h; ++y) {
        // y0 is negative above the baseline. A glyph may reach beyond the font's ascent or
        // descent, so pixels outside the bitmap are skipped.
        const int outY = baseline + g.y0 + y;
        if (outY < 0 || outY >= out.height) continue;
        for (int x = 0; x < w; ++x) {
          const int outX = lineX + g.x0 + x;
          if (outX < 0 || outX >= out.width) continue;
          auto& pixel = out.coverage[static_cast<std::size_t>(outY) * out.width + outX];
          pixel = std::max(pixel, glyphPixels[static_cast<std::size_t>(y) * w + x]);
        }
      }
    }
  }
  return true;
}

}  // namespace Engine
