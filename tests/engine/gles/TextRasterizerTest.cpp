// stb_truetype's text against SDL_ttf's, the look the game was made with:
// the same fonts must give the same metrics, sizes and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

#include "TtfRasterizer.h"
#include "engine/gles/StbRasterizer.h"

namespace Engine {
namespace {

// A file that cannot be opened gives an empty string, since the stream iterator is then at its end
// from the start; SetUp checks for that. Binary mode keeps the bytes unchanged on platforms that
// translate line ends.
std::string FontBytes(const char* name) {
  std::ifstream in(std::string(MS3D_SOURCE_ASSETS) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The total coverage, a measure of how heavy the text looks. The 0L makes the sum run in long, as
// accumulate adds in the type of its starting value.
long Ink(const TextBitmap& bitmap) { return std::accumulate(bitmap.coverage.begin(), bitmap.coverage.end(), 0L); }

// The mean column of the ink in rows [top, bottom).
double InkCentre(const TextBitmap& bitmap, int top, int bottom) {
  double weighted = 0, total = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < bitmap.width; ++x) {
      const double c = bitmap.coverage[static_cast<size_t>(y * bitmap.width + x)];
      weighted += c * x;
      total += c;
    }
  // Rows without ink give -1, a column no ink can have, and avoid a division by zero.
  return total > 0 ? weighted / total : -1;
}

// The midpoint of the inked columns in rows [top, bottom).
double InkMidpoint(const TextBitmap& bitmap, int top, int bottom) {
  int first = bitmap.width, last = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < bitmap.width; ++x)
      if (bitmap.coverage[static_cast<size_t>(y * bitmap.width + x)] > 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  // The + 1 turns the last inked column into the right edge of the ink: columns 0 to 9 give 5.0,
  // exactly half of a width of 10.
  return (first + last + 1) / 2.0;
}

// Gives both rasterizers the same font bytes, so any difference between their results comes from
// the rasterizers. The assertions in SetUp are fatal, and gtest then skips the test body.
class TextRasterizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    regular_ = FontBytes("DejaVuSans.ttf");
    bold_ = FontBytes("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(regular_.empty());
    ASSERT_TRUE(stb_.SetFonts(regular_, bold_));
    ASSERT_TRUE(ttf_.SetFonts(regular_, bold_));
  }

  // A failed render is recorded with its text, but the test goes on with whatever the bitmap
  // holds.
  TextBitmap Stb(std::string_view text, int size, bool bold = false) {
    TextBitmap bitmap;
    EXPECT_TRUE(stb_.Render(text, size, bold, bitmap)) << text;
    return bitmap;
  }
  TextBitmap Ttf(std::string_view text, int size, bool bold = false) {
    TextBitmap bitmap;
    EXPECT_TRUE(ttf_.Render(text, size, bold, bitmap)) << text;
    return bitmap;
  }

  std::string regular_, bold_;
  StbRasterizer stb_;
  TtfRasterizer ttf_;
};

TEST_F(TextRasterizerTest, MetricsAndSizesMatchSdlTtf) {
  for (const int size : {12, 20, 36, 64, 100})
    for (const bool bold : {false, true}) {
      SCOPED_TRACE(testing::Message() << "size " << size << (bold ? " bold" : " regular"));
      EXPECT_NEAR(stb_.LineSkip(size, bold), ttf_.LineSkip(size, bold), 1);
      EXPECT_NEAR(stb_.LineHeight(size, bold), ttf_.LineHeight(size, bold), 1);
      for (const char* text : {"Minesweeper 3D", "00:42", "Best time 1:05.3", "Wij"}) {
        SCOPED_TRACE(text);
        const TextBitmap stb = Stb(text, size, bold), ttf = Ttf(text, size, bold);
        // The allowed difference grows with the text, as rounding can add up over the glyphs: a
        // width of 500 may differ by 2 + 10 = 12 pixels.
        EXPECT_NEAR(stb.width, ttf.width, 2 + ttf.width / 50);
        EXPECT_NEAR(stb.height, ttf.height, 1);
        EXPECT_EQ(stb.coverage.size(), static_cast<size_t>(stb.width * stb.height));
        // Antialiasing may differ pixel by pixel, so only the total ink is compared, to within
        // 12%.
        EXPECT_NEAR(static_cast<double>(Ink(stb)), static_cast<double>(Ink(ttf)), 0.12 * static_cast<double>(Ink(ttf)));
      }
    }
}

TEST_F(TextRasterizerTest, WidthGrowsWithTheTextAndKerningTightensPairs) {
  const int one = Stb("1", 40).width, ten = Stb("10", 40).width, hundred = Stb("100", 40).width;
  EXPECT_GT(one, 0);
  EXPECT_LT(one, ten);
  EXPECT_LT(ten, hundred);
  EXPECT_GT(Stb("bold", 40, true).width, Stb("bold", 40, false).width);
  // The slopes of A and V fit into each other, so kerning must make the pair more than 4 pixels
  // narrower than the two letters measured apart.
  EXPECT_LT(Stb("AV", 80).width, Stb("A", 80).width + Stb("V", 80).width - 4);
  TextBitmap none;
  EXPECT_FALSE(stb_.Render("", 40, false, none));
}

TEST_F(TextRasterizerTest, LinesAreSplitSpacedAndCentredAsSdlTtfDoes) {
  // The short line comes first in one text and in the middle of the other, so centring is tried at
  // different heights in the bitmap.
  for (const char* text : {"ok\nA much longer line", "A much longer line\nok\nmid line"}) {
    SCOPED_TRACE(text);
    const TextBitmap stb = Stb(text, 30), ttf = Ttf(text, 30);
    const int skip = stb_.LineSkip(30, false);
    const int lines = static_cast<int>(std::count(text, text + std::char_traits<char>::length(text), '\n')) + 1;
    // Each line but the last takes a full skip, and the last only its own height: three lines are
    // 2 * skip + height.
    EXPECT_EQ(stb.height, (lines - 1) * skip + stb_.LineHeight(30, false));
    EXPECT_NEAR(stb.width, ttf.width, 3);
    for (int line = 0; line < lines; ++line) {
      // The last line may be shorter than a skip, so its band ends with the bitmap to keep the
      // reads inside it.
      const int top = line * skip, bottom = std::min(top + skip, stb.height);
      // The midpoint depends only on the outermost ink, so it shows whether a line is centred. The
      // mean column on the next line depends on every glyph and shows whether they sit where
      // SDL_ttf puts them.
      EXPECT_NEAR(InkMidpoint(stb, top, bottom), stb.width / 2.0, 1.5) << "line " << line;
      EXPECT_NEAR(InkCentre(stb, top, bottom), InkCentre(ttf, top, bottom), 2) << "line " << line;
    }
  }
}

TEST_F(TextRasterizerTest, ABrokenFontIsRefusedWithoutACrash) {
  const std::string zeros(regular_.size(), '\0');
  // The cuts fail at different depths: 12 bytes hold just a TrueType file's header, while a longer
  // cut can keep a table directory that names tables past the end. The zeros have the right length
  // but no valid header.
  for (const std::string& broken : {std::string(), std::string("not a font at all"), regular_.substr(0, 12),
                                    regular_.substr(0, 2000), regular_.substr(0, regular_.size() / 2), zeros}) {
    StbRasterizer rasterizer;
    // The bold font is good here, but it cannot stand in for a missing regular one.
    EXPECT_FALSE(rasterizer.SetFonts(broken, bold_)) << broken.size() << " bytes";
    EXPECT_FALSE(rasterizer.HasFonts());
    TextBitmap bitmap;
    EXPECT_FALSE(rasterizer.Render("12", 20, false, bitmap));
    // Without a font the line skip falls back to the pixel size, so a layout still gets a usable
    // number.
    EXPECT_EQ(rasterizer.LineSkip(20, false), 20);
  }
  // A broken bold font leaves bold text to the regular one.
  StbRasterizer rasterizer;
  EXPECT_TRUE(rasterizer.SetFonts(regular_, "junk"));
  TextBitmap bold, regular;
  ASSERT_TRUE(rasterizer.Render("bold", 40, true, bold));
  ASSERT_TRUE(rasterizer.Render("bold", 40, false, regular));
  // Both calls end up with the same font at the same size, so the pixels must match exactly.
  EXPECT_EQ(bold.coverage, regular.coverage);
}

}  // namespace
}  // namespace Engine
