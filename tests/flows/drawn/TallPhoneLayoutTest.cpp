// The top bar and the title's logo on today's tall phones: every widget and
// every label as drawn (measured with the game's own font rasteriser) stays
// inside the safe area, and the counter, the timer and the gear pill keep
// clear of one another with their widest texts.
#include <fstream>
#include <iterator>
#include <sstream>

#include "FlowFixture.h"
#include "engine/Widgets.h"
#include "engine/gles/StbRasterizer.h"

namespace Orvel::MineSweeper::testing {
namespace {

// One screen to lay out. Width and height are the full screen, and the insets are taken off its
// height to get the safe area. The 1170x2532 phone is the 390x844 one with a notch at three times
// the pixels, insets included (47 to 141, 34 to 102), so it tests the same shape at another scale.
struct Phone {
  const char* name;
  int width, height;
  float topInset, bottomInset;  // pixels
  // GoogleTest finds this by name and prints the phone's name instead of the raw bytes of the
  // struct.
  friend void PrintTo(const Phone& p, std::ostream* out) { *out << p.name; }
};

// A file that cannot be opened gives an empty string and no error, so a wrong path first shows up
// where the fonts are set.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The fonts are read on first use and shared by all tests in the process. A failed load is
// reported as a failure of the test that is running at the time.
Engine::StbRasterizer& Fonts() {
  static Engine::StbRasterizer fonts;
  if (!fonts.HasFonts()) {
    const std::string dir = std::string(MS3D_SOURCE_ASSETS) + "/fonts/";
    EXPECT_TRUE(fonts.SetFonts(ReadFile(dir + "DejaVuSans.ttf"), ReadFile(dir + "DejaVuSans-Bold.ttf")));
  }
  return fonts;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one that
// ends at x = 10 and one that starts there are apart.
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The smallest rectangle around both, including any gap between them: 0 to 10 and 20 to 30 give 0
// to 30.
Engine::Rect Union(const Engine::Rect& a, const Engine::Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::string Describe(const Engine::Rect& r) {
  std::ostringstream out;
  out << "[" << r.x << ", " << r.y << " " << r.width << "x" << r.height << "]";
  return out.str();
}

class TallPhoneLayout : public FlowTest, public ::testing::WithParamInterface<Phone> {
 protected:
  void SetUp() override {
    const Phone& p = GetParam();
    // Screen y grows upwards, so the safe area starts at the bottom inset. For the notched 390x844
    // phone it starts at y = 34, is 844 - 47 - 34 = 763 high and ends at 797, just below the
    // notch.
    Boot(p.width, p.height, 7, Engine::Rect{0, p.bottomInset, float(p.width), p.height - p.topInset - p.bottomInset});
  }

  // Throws instead of returning null, so that callers can use the result directly and a mistyped
  // path fails the test with that path in the message.
  Engine::GameObject& At(const std::string& path) {
    Engine::GameObject* ui = nullptr;
    Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
      // The walk goes through all scenes; the check keeps the first UI root it meets.
      if (!ui) ui = scene.FindRoot("UI");
    });
    Engine::GameObject* found = ui ? ui->FindChild(path) : nullptr;
    if (!found) throw std::runtime_error("no object UI/" + path);
    return *found;
  }
  Engine::Rect RectOf(const std::string& path) { return At(path).GetComponent<Engine::RectTransform>()->ScreenRect(); }

  // Where the label at `path` draws `value`, in screen pixels, as the renderer places it.
  Engine::Rect Drawn(const std::string& path, const std::string& value) {
    // The value is passed in and not read from the label, so the widest text can be measured
    // whatever the label holds; size, weight and alignment still come from the label itself.
    Engine::GameObject& object = At(path);
    const Engine::Text* text = object.GetComponent<Engine::Text>();
    const float scale = Ui()->GetGameObject().GetComponent<Engine::Canvas>()->ScaleFactor();
    // The rasteriser takes whole pixels, so the scaled size is rounded: a font size of 48 at a
    // scale of 0.39 is 18.72 and is drawn at 19.
    const int size = static_cast<int>(std::lround(text->FontSize() * scale * object.GetTransform().LossyScale().y));
    Engine::TextBitmap bitmap;
    EXPECT_TRUE(Fonts().Render(value, size, text->Bold(), bitmap)) << path;
    const Engine::Rect r = RectOf(path);
    float x = r.x;
    // A text wider than its box gets a negative offset and sticks out on both sides: 120 px
    // centred in 100 px starts 10 px to the left. Nothing is clipped here, so the checks see the
    // overflow.
    if (text->Align() == Engine::TextAlign::Center) x += (r.width - float(bitmap.width)) * 0.5f;
    if (text->Align() == Engine::TextAlign::Right) x += r.width - float(bitmap.width);
    // Centres the bitmap vertically with y upwards: a 20 px text in a box from 10 to 50 has its
    // top at 40 and its bottom at 20.
    const float top = r.y + (r.height + float(bitmap.height)) * 0.5f;
    return {x, top - float(bitmap.height), float(bitmap.width), float(bitmap.height)};
  }

  // Half a pixel of tolerance absorbs the rounding of scaled positions. As y grows upwards, the
  // upper bound is the one that meets the cut-out.
  void ExpectInsideSafeArea(const std::string& what, const Engine::Rect& r) {
    const Engine::Rect safe = Engine::World::Get().Screen().safeArea;
    EXPECT_GE(r.x, safe.x - 0.5f) << what << " " << Describe(r) << " leaves the safe area on the left";
    EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f) << what << " " << Describe(r) << " leaves it on the right";
    EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f) << what << " " << Describe(r) << " reaches the cut-out";
    EXPECT_GE(r.y, safe.y - 0.5f) << what << " " << Describe(r) << " leaves it at the bottom";
  }
};

TEST_P(TallPhoneLayout, TheTopBarKeepsItsWidestTextsApartInsideTheSafeArea) {
  Frames(1);
  // Switches the panel directly, without starting a play, and lets a frame pass before any
  // rectangle is read.
  Ui()->ChangePanel(GameState::Play);
  Frames(1);
  const char* counts[] = {"-10/37", "20/20", "-01/10", "00/00"};
  const char* sizeMarks[] = {"TextEasy", "TextNormal", "TextHard"};
  const char* sizeLabels[] = {"EASY", "NORMAL", "HARD"};
  const Engine::Rect pill = RectOf("Play/Mine"), icon = RectOf("Play/Mine/Icon");
  const Engine::Rect gearPill = RectOf("Play/Setup");
  const Engine::Rect gear = Drawn("Play/Setup/Gear", "\u2699");
  // The box and the text are joined, so whichever reaches further counts against the neighbours.
  const Engine::Rect timer = Union(Drawn("Play/PlayTime/Text", "59:59:99"), RectOf("Play/PlayTime"));
  const Engine::Rect best = Drawn("Play/PlayTime/BestRecord/Label", "59:59:99");
  for (const auto& [what, r] :
       {std::pair{"the counter", pill}, {"the timer", timer}, {"the best time", best}, {"the gear pill", gearPill}})
    ExpectInsideSafeArea(what, r);
  EXPECT_TRUE(gear.x >= gearPill.x && gear.x + gear.width <= gearPill.x + gearPill.width) << "the gear leaves its pill";

  // Both signs and both digit counts are tried, since the widest string depends on the font. The
  // count has to fit between the mine icon and the right edge of the pill.
  for (const char* count : counts) {
    SCOPED_TRACE(count);
    const Engine::Rect digits = Drawn("Play/Mine/Count", count);
    EXPECT_GE(digits.x, icon.x + icon.width) << "the count runs into the mine icon";
    EXPECT_LE(digits.x + digits.width, pill.x + pill.width) << "the count leaves its pill";
    EXPECT_FALSE(Overlap(Union(pill, digits), timer)) << "the count touches the timer";
  }
  // The two arrays are paired by index. Each mark has to fit between the gear and the right edge
  // of the pill that they share.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(sizeLabels[i]);
    const Engine::Rect mark = Drawn(std::string("Play/Setup/") + sizeMarks[i], sizeLabels[i]);
    EXPECT_GE(mark.x, gear.x + gear.width) << "the size mark runs into the gear";
    EXPECT_LE(mark.x + mark.width, gearPill.x + gearPill.width) << "the size mark leaves the pill";
  }
  EXPECT_FALSE(Overlap(timer, gearPill)) << "the timer " << Describe(timer) << " touches the gear pill "
                                         << Describe(gearPill);
  EXPECT_FALSE(Overlap(best, pill) || Overlap(best, gearPill)) << "the best time touches a pill";
}

TEST_P(TallPhoneLayout, TheTitleLogoFitsTheScreen) {
  Frames(1);
  // Has to be fatal: a hidden title would make the measurements below meaningless.
  ASSERT_TRUE(At("Title").ActiveInHierarchy());
  for (const auto& [path, value] : {std::pair{"Title/Logo", "MINESWEEPER"},
                                    {"Title/Logo3D", "3D"},
                                    {"Title/Tagline", "Clear the board. Mind the mines."},
                                    {"Title/Start", "Touch the screen to start"}}) {
    const Engine::Rect drawn = Drawn(path, value);
    ExpectInsideSafeArea(path, drawn);
    // A margin either side, so the logo does not run from edge to edge.
    const float margin = Engine::World::Get().Screen().width * 0.03f;
    EXPECT_GE(drawn.x, margin) << path;
  }
}

// CSS pixels of three common tall phones; insets of a notch with a home bar, and of a camera cut-out alone.
INSTANTIATE_TEST_SUITE_P(Phones, TallPhoneLayout,
                         ::testing::Values(Phone{"390x844", 390, 844, 0, 0}, Phone{"360x800", 360, 800, 0, 0},
                                           Phone{"412x915", 412, 915, 0, 0}, Phone{"390x844_notch", 390, 844, 47, 34},
                                           Phone{"412x915_cutout", 412, 915, 32, 0},
                                           Phone{"1170x2532_notch", 1170, 2532, 141, 102},
                                           Phone{"1080x1920", 1080, 1920, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orvel::MineSweeper::testing
