// These tests open a real window; they run under X (for example Xvfb with
// DISPLAY=:99) and skip without a display.
#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <stb/stb_image.h>  // its implementation is in ImageWriterTest.cpp
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "BackendPixels.h"
#include "DemoScene.h"
#include "engine/FrameClock.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/draw/Render.h"

namespace Engine {
namespace {

// The tests below probe literal pixel positions worked out for this size.
constexpr int kWidth = 200, kHeight = 320;
const glm::vec4 kClear{0.0f, 0.0f, 0.25f, 1.0f};

class SdlBackendTest : public ::testing::Test {
 protected:
  // Both the skip and a failed assertion here keep the test body from running, so the bodies use
  // backend_ without checking it.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb :99; DISPLAY=:99)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    backend_ = SdlBackend::Create(Options(), error);
    ASSERT_TRUE(backend_) << error;
  }

  static SdlOptions Options() {
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.assetsFolder = MS3D_SOURCE_ASSETS;
    return options;
  }

  // The qualified name is needed: inside the class a plain Capture would find this member instead
  // of the free function.
  Pixels Capture(const DrawList& list) { return Engine::Capture(*backend_, list); }

  // Nothing but a cleared background, so any other colour in the picture comes from what a test
  // adds.
  static DrawList EmptyScreen() {
    DrawList list;
    CameraPass pass;
    pass.clearColor = kClear;
    list.passes.push_back(pass);
    return list;
  }

  // The camera looks straight down from 5 units up. Its up vector is -Z because +Y would be
  // parallel to the view and leave lookAt without a sideways direction. At the origin it sees 2 *
  // 5 * tan(20 degrees), about 3.6 units, in height and, at 200/320, about 2.3 in width.
  static CameraPass LookingDown() {
    CameraPass pass;
    pass.clearColor = kClear;
    pass.position = {0, 5, 0};
    pass.view = glm::lookAt(pass.position, glm::vec3(0), {0, 0, -1});
    pass.projection = glm::perspective(glm::radians(40.0f), float(kWidth) / kHeight, 0.1f, 20.0f);
    return pass;
  }

  // A fresh world on a window whose display refreshes `hz` times a second.
  // The fixture's backend replaced by one with these options; false if none opens.
  bool Reopen(const SdlOptions& options) {
    // The old window goes before the new one is made, so two backends never exist side by side
    // here.
    backend_.reset();
    std::string error;
    backend_ = SdlBackend::Create(options, error);
    EXPECT_TRUE(backend_) << error;
    return backend_ != nullptr;
  }

  World& OnDisplayOf(int hz) {
    SdlOptions options = Options();
    options.refreshHz = hz;
    Reopen(options);
    World::Reset();
    // The world gets a plain pointer to a backend the fixture owns, so a test detaches it again at
    // its end, before the window is destroyed.
    World::Get().SetBackend(backend_.get());
    return World::Get();
  }

  std::unique_ptr<SdlBackend> backend_;
};

::testing::AssertionResult Near(glm::ivec4 got, glm::ivec4 want, int tolerance = 6) {
  // Compares red, green and blue only; alpha is left out, and a difference equal to the tolerance
  // still passes.
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                           << "," << want.g << "," << want.b << ")";
  return ::testing::AssertionSuccess();
}

// The clear colour in bytes: 0.25 * 255 is 63.75, rounded to 64.
const glm::ivec4 kClearPixel{0, 0, 64, 255};

TEST_F(SdlBackendTest, ReportsTheDrawableAndTheSafeAreaOverride) {
  ScreenInfo screen = backend_->Screen();
  EXPECT_EQ(screen.width, kWidth);
  EXPECT_EQ(screen.height, kHeight);
  EXPECT_EQ(screen.safeArea, (Rect{0, 0, float(kWidth), float(kHeight)}));

  backend_.reset();
  SdlOptions options;
  options.width = kWidth;
  options.height = kHeight;
  // The area is 230 high and starts at 40, which leaves 40 at one end and 50 at the other: uneven,
  // so swapped insets would show.
  options.safeArea = Rect{0, 40, float(kWidth), kHeight - 90.0f};
  std::string error;
  backend_ = SdlBackend::Create(options, error);
  ASSERT_TRUE(backend_) << error;
  EXPECT_EQ(backend_->Screen().safeArea, *options.safeArea);
}

TEST_F(SdlBackendTest, PanelsAreRoundedAndPlacedFromTheBottomLeft) {
  DrawList list = EmptyScreen();
  UiDraw panel;
  panel.kind = UiKind::Panel;
  // Covers x 20 to 120 and y 30 to 90, so (70, 60) is its centre and row 31 lies in the 4 pixel
  // outline. The arc of the lower left corner is centred on (40, 50); (21, 31) is about 27 away
  // from it, beyond the radius of 20.
  panel.rect = {20, 30, 100, 60};
  panel.color = {1, 0, 0, 1};
  panel.cornerRadius = 20;
  panel.outline = 4;
  panel.outlineColor = {0, 1, 0, 1};
  list.ui.push_back(panel);
  Pixels px = Capture(list);
  ASSERT_EQ(px.width, kWidth);
  EXPECT_TRUE(Near(px.At(70, 60), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(px.At(70, 31), {0, 255, 0, 255})) << "outline along the bottom edge";
  EXPECT_TRUE(Near(px.At(21, 31), kClearPixel)) << "the corner is cut round";
  EXPECT_TRUE(Near(px.At(70, 100), kClearPixel));
  EXPECT_TRUE(Near(px.At(70, px.height - 60), kClearPixel)) << "nothing drawn upside down";
}

// A list placed in a column of the window (a wide screen's portrait column)
// draws there, its own origin at the column's corner, with the backdrop
// round it; a later frame that changes a little keeps both, whether the
// window keeps its picture or is sent a copy of the canvas each frame.
TEST_F(SdlBackendTest, APlacedListDrawsInItsColumnWithTheBackdropRoundIt) {
  const glm::ivec4 backdrop{255, 0, 0, 255}, panelColour{0, 255, 0, 255}, changed{255, 255, 255, 255};
  for (bool changesOnly : {true, false}) {
    SCOPED_TRACE(changesOnly ? "presenting changes" : "swapping");
    SdlOptions options = Options();
    options.presentChangesOnly = changesOnly;
    ASSERT_TRUE(Reopen(options));
    DrawList list = EmptyScreen();
    // The column spans x 50 to 150, so the panel at the list's origin shows at x 50 to 70 in the
    // window, where (60, 10) probes it.
    list.placement = {50, 0, kWidth - 100, kHeight, glm::vec4(1, 0, 0, 1)};
    UiDraw panel;
    panel.kind = UiKind::Panel;
    panel.rect = {0, 0, 20, 20};
    panel.color = {0, 1, 0, 1};
    list.ui.push_back(panel);
    for (const glm::ivec4& colour : {panelColour, changed}) {
      list.ui[0].color = glm::vec4(colour) / 255.0f;
      Pixels px = Capture(list);
      ASSERT_EQ(px.width, kWidth);
      EXPECT_TRUE(Near(px.At(60, 10), colour)) << "the column's origin is its bottom-left corner";
      EXPECT_TRUE(Near(px.At(kWidth / 2, kHeight / 2), kClearPixel)) << "the column is cleared as a screen";
      // Two probes on each side of the column: 10 and 40 to its left, 160 and 190 to its right.
      for (int x : {10, 40, kWidth - 40, kWidth - 10})
        EXPECT_TRUE(Near(px.At(x, kHeight / 2), backdrop)) << "x " << x << " lies outside the column";
      EXPECT_TRUE(Near(px.At(10, 10), backdrop)) << "nothing of the column is drawn outside it";
    }
  }
}

TEST_F(SdlBackendTest, RingsFillClockwiseFromTwelveOverAFaintTrack) {
  DrawList list = EmptyScreen();
  UiDraw ring;
  ring.kind = UiKind::Ring;
  ring.rect = {0, 60, 200, 200};  // centre (100, 160), outer radius 100
  ring.color = {1, 1, 1, 1};
  ring.ringThickness = 0.3f;  // band from radius 70 to 100
  ring.fill = 0.6f;
  list.ui.push_back(ring);
  Pixels px = Capture(list);
  // The four probes lie 85 from the centre, the middle of the band. A fill of 0.6 reaches 216
  // degrees clockwise from the top, so it passes 90 and 180 but not the 270 of 9 o'clock.
  const glm::ivec4 right = px.At(185, 160), bottom = px.At(100, 75), left = px.At(15, 160), top = px.At(100, 245);
  EXPECT_TRUE(Near(right, {255, 255, 255, 255})) << "3 o'clock is a quarter round";
  EXPECT_TRUE(Near(bottom, {255, 255, 255, 255})) << "6 o'clock is half round";
  EXPECT_TRUE(Near(top, {255, 255, 255, 255})) << "12 o'clock starts the fill";
  EXPECT_GT(left.r, 10) << "9 o'clock shows the track";
  EXPECT_LT(left.r, 128);
  EXPECT_TRUE(Near(px.At(85, 160), kClearPixel)) << "the hole";
  // This point is 30 left of the centre and 85 above it: radius about 90, some 19 degrees short of
  // twelve, past the end of the fill.
  EXPECT_TRUE(Near(px.At(70, 245), left, 12)) << "11 o'clock is track too";
}

TEST_F(SdlBackendTest, TextIsAlignedInsideItsRectangle) {
  // Returns the mean position of the lettering and its pixel count, with -1 for the positions when
  // nothing was drawn. Red alone tells ink from ground, because the text is yellow and the
  // background has no red.
  auto inkCentre = [&](TextAlign align) {
    DrawList list = EmptyScreen();
    UiDraw text;
    text.kind = UiKind::Text;
    text.rect = {0, 100, 200, 60};
    text.text = "Hi";
    text.fontSize = 40;
    text.align = align;
    text.color = {1, 1, 0, 1};
    list.ui.push_back(text);
    Pixels px = Capture(list);
    double sumX = 0, sumY = 0, ink = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if (px.At(x, y).r > 128) sumX += x, sumY += y, ++ink;
    return glm::dvec3(ink ? sumX / ink : -1, ink ? sumY / ink : -1, ink);
  };
  glm::dvec3 left = inkCentre(TextAlign::Left), centre = inkCentre(TextAlign::Center),
             right = inkCentre(TextAlign::Right);
  ASSERT_GT(centre.z, 50) << "the text drew some pixels";
  EXPECT_LT(left.x, 40);
  EXPECT_NEAR(centre.x, 100, 10);
  EXPECT_GT(right.x, 160);
  // The rectangle runs from y 100 to 160, so its middle is 130.
  EXPECT_NEAR(centre.y, 130, 8) << "vertically centred";
}

TEST_F(SdlBackendTest, ALabelDrawnIntoAnotherStringsOldTextureShowsItsOwnText) {
  auto label = [](std::string digits) {
    DrawList list = EmptyScreen();
    UiDraw text;
    text.kind = UiKind::Text;
    text.rect = {0, 100, 200, 60};
    text.text = std::move(digits);
    text.fontSize = 40;
    text.color = {1, 1, 1, 1};
    list.ui.push_back(text);
    return list;
  };
  auto show = [&](const char* digits, int frames) {
    for (int i = 0; i < frames; ++i) backend_->Render(label(digits));
  };
  const Pixels first = Capture(label("00:47"));
  ASSERT_FALSE(first.rgba.empty());
  // Strings of one width, each left unseen long enough to be dropped: "01:01"
  // takes the texture "00:47" had, and "00:47" then takes the one of "01:00".
  show("01:00", 45);
  show("01:01", 45);
  EXPECT_LE(WorstDifference(first, Capture(label("00:47"))), 2);
  // Shows that the comparison above can fail: two strings of the same width still give clearly
  // different pictures.
  EXPECT_GT(WorstDifference(first, Capture(label("01:01"))), 100) << "another string differs";
}

TEST_F(SdlBackendTest, TheThreeLightLevelsShadeALitTileDifferently) {
  // Starting at -1 makes the darkest level exceed 19, so a black tile fails as well; each later
  // level has to be more than 20 brighter than the one before.
  int previous = -1;
  for (float intensity : {0.25f, 0.5f, 0.75f}) {
    DrawList list;
    list.lightIntensity = intensity;
    list.ambient = 0.2f;
    list.lightDirection = {0, -1, 0};
    CameraPass pass = LookingDown();
    MeshDraw tile;
    tile.mesh = MeshKind::BevelBox;
    tile.color = {0.8f, 0.8f, 0.8f, 1};
    tile.model = glm::scale(glm::mat4(1), {2, 0.3f, 2});
    pass.meshes.push_back(tile);
    list.passes.push_back(pass);
    // The background has no green, so a tile that was not drawn reads 0 here instead of passing on
    // the clear colour.
    int brightness = Capture(list).At(kWidth / 2, kHeight / 2).g;
    EXPECT_GT(brightness, previous + 20) << "intensity " << intensity;
    previous = brightness;
  }
}

TEST_F(SdlBackendTest, ABoardTakesAFewInstancedDrawCalls) {
  // The boards have 77 and 187 cells under the same ceiling of 40 calls, so one call per tile
  // cannot pass. The lower bound of 5 rules out a frame that drew next to nothing.
  for (auto [columns, rows] : {std::pair{7, 11}, std::pair{11, 17}}) {
    RenderDemo::DemoOptions options;
    options.columns = columns;
    options.rows = rows;
    options.dialog = false;
    DrawList list;
    RenderDemo::BuildDemoScene(options, kWidth, kHeight, 0.0f, list);
    backend_->Render(list);
    EXPECT_GT(backend_->LastDrawCalls(), 5);
    EXPECT_LE(backend_->LastDrawCalls(), 40) << columns << "x" << rows;
  }
}

TEST_F(SdlBackendTest, ABoardFlushedInPartsLooksAsOneDrawnWhole) {
  RenderDemo::DemoOptions options;
  options.columns = 11;
  options.rows = 17;
  DrawList list;
  RenderDemo::BuildDemoScene(options, kWidth, kHeight, 0.0f, list);
  // With partial redraw on, the second capture of an unchanged list could reuse the first picture
  // and never exercise the flushing.
  backend_->SetPartialRedraw(false);  // both frames drawn whole
  backend_->SetFlushEvery(0);
  const Pixels whole = Capture(list);
  // Read now, because the count belongs to the latest frame and the next capture replaces it.
  const int calls = backend_->LastDrawCalls();
  backend_->SetFlushEvery(100);  // every few tiles
  const Pixels parts = Capture(list);
  EXPECT_EQ(WorstDifference(whole, parts), 0);
  EXPECT_EQ(backend_->LastDrawCalls(), calls) << "a batch counts once, however many parts";
}

TEST_F(SdlBackendTest, RenderTargetsAreDrawnIntoTheInterfaceAndBlurKeepsFlatColour) {
  for (float blur : {0.0f, 12.0f}) {
    DrawList list = EmptyScreen();
    list.renderTargets.push_back({64, 64, 24});
    CameraPass offscreen;
    offscreen.renderTarget = 0;
    offscreen.clearColor = {0, 1, 0, 1};
    // The offscreen pass goes in front of the screen's pass, and both it and the interface item
    // name the target by its index, 0.
    list.passes.insert(list.passes.begin(), offscreen);
    UiDraw copy;
    copy.kind = UiKind::Texture;
    copy.renderTarget = 0;
    copy.rect = {50, 50, 100, 100};
    copy.blur = blur;
    // The item spans x 50 to 150 and the clip stops at 100, so the probe at 75 is inside and the
    // one at 125 is cut off.
    copy.clip = {50, 50, 50, 100};  // the left half only
    list.ui.push_back(copy);
    Pixels px = Capture(list);
    EXPECT_TRUE(Near(px.At(75, 100), {0, 255, 0, 255}, 8)) << "blur " << blur;
    EXPECT_TRUE(Near(px.At(125, 100), kClearPixel)) << "clipped away";
  }
}

TEST_F(SdlBackendTest, WorldTextAndEveryMeshKindDraw) {
  DrawList list;
  list.lightDirection = {0, -1, 0};
  CameraPass pass = LookingDown();
  for (MeshKind kind : {MeshKind::Box, MeshKind::BevelBox, MeshKind::Cylinder, MeshKind::Sphere, MeshKind::Cone,
                        MeshKind::Quad, MeshKind::Torus, MeshKind::Text}) {
    // Unlit white gives every covered pixel a red near 255 against a background with none, so
    // counting red above 200 measures the area of the shape without depending on light or angle.
    MeshDraw d;
    d.mesh = kind;
    d.shading = Shading::Unlit;
    d.color = {1, 1, 1, 1};
    d.text = "8";
    d.model = glm::scale(glm::mat4(1), glm::vec3(2.5f));
    pass.meshes = {d};
    list.passes = {pass};
    Pixels px = Capture(list);
    int lit = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) lit += px.At(x, y).r > 200;
    EXPECT_GT(lit, 1000) << "mesh kind " << int(kind);
  }
}

TEST_F(SdlBackendTest, AFrameAfterANewContextLooksAsBefore) {
  // Meshes, world and interface text, a blurred render target: every kind of GL object.
  DrawList list;
  RenderDemo::BuildDemoScene(RenderDemo::DemoOptions{}, kWidth, kHeight, 0.0f, list);
  const Pixels before = Capture(list);
  ASSERT_EQ(before.width, kWidth);

  std::string error;
  ASSERT_TRUE(backend_->RebuildContext(error)) << error;
  EXPECT_TRUE(backend_->NeedsRedraw()) << "the picture on show is gone with its context";
  const Pixels after = Capture(list);
  EXPECT_FALSE(backend_->NeedsRedraw());
  // Byte for byte, with no tolerance: the same list on rebuilt GL objects has to give the
  // identical picture.
  EXPECT_TRUE(after.rgba == before.rgba);
}

TEST_F(SdlBackendTest, ProgramsBuiltAfterTheFirstFrameDrawAsThoseBuiltAtStart) {
  // The window starts with the programs of its first frame only; the rest
  // are built when the next frame's events are read.
  ASSERT_TRUE(Capture(EmptyScreen()).width > 0);
  FrameEvents events;
  backend_->PollEvents(events);
  DrawList list;
  RenderDemo::BuildDemoScene(RenderDemo::DemoOptions{}, kWidth, kHeight, 0.0f, list);
  const Pixels afterTheFirstFrame = Capture(list);

  std::string error;
  ASSERT_TRUE(backend_->RebuildContext(error)) << error;  // every program at once
  // The rebuilt context serves as the reference, so programs built late must match it exactly.
  EXPECT_EQ(WorstDifference(Capture(list), afterTheFirstFrame), 0);
}

TEST_F(SdlBackendTest, TheWindowsFoldedProgramsDrawAsOneProgramPerKind) {
  // Lit, unlit and emissive meshes, world text, panels, texts, a ring and a
  // blurred picture: the window draws most with shared programs.
  DrawList list;
  RenderDemo::BuildDemoScene(RenderDemo::DemoOptions{}, kWidth, kHeight, 0.0f, list);
  const Pixels folded = Capture(list);
  SdlOptions options = Options();
  options.programPerKind = true;
  ASSERT_TRUE(Reopen(options));
  EXPECT_EQ(WorstDifference(Capture(list), folded), 0);
}

TEST_F(SdlBackendTest, APartialRedrawGivesThePictureOfAWholeOne) {
  // Replaces a label by its exact text. When no item matches, nothing changes, so the strings in
  // the cases have to equal those of the demo scene.
  auto text = [](DrawList& list, const char* from, const char* to) {
    for (UiDraw& item : list.ui)
      if (item.text == from) item.text = to;
  };
  // Only a true `partial` is checked, against half the screen; false makes no claim about how much
  // was drawn.
  struct Case {
    const char* name;
    bool dialogBefore, dialogAfter;
    std::function<void(DrawList&)> change;
    bool partial;  // less than the whole screen is drawn
  };
  const Case cases[] = {
      {"the clock ticks", false, false, [&](DrawList& l) { text(l, "00:12:34", "00:12:35"); }, true},
      {"a longer label", false, false, [&](DrawList& l) { text(l, "10/10", "10/10 mines left"); }, true},
      {"a tile moves", false, false,
       [](DrawList& l) { l.passes.back().meshes[20].model[3] += glm::vec4(0.3f, 0.2f, 0.1f, 0.0f); }, true},
      {"a tile goes", false, false,
       [](DrawList& l) { l.passes.back().meshes.erase(l.passes.back().meshes.begin() + 30); }, true},
      {"the clock and a far tile, in two boxes", false, false,
       [&](DrawList& l) {
         // The redrawn area is reported as one rectangle and the presented one as several, so two
         // changes far apart are not held to the limit on the redrawn area.
         text(l, "00:12:34", "00:12:35");
         l.passes.back().meshes.front().color = {1, 0, 0, 1};
       },
       false},
      {"a window opens", false, true, [](DrawList&) {}, false},
      {"a window closes", true, false, [](DrawList&) {}, false},
      {"the clock under a window", true, true, [&](DrawList& l) { text(l, "00:12:34", "00:12:35"); }, false},
  };
  // Presenting changes only (the back buffer keeps the picture), and swapping a copy of the canvas.
  for (bool changesOnly : {true, false}) {
    SdlOptions options = Options();
    options.presentChangesOnly = changesOnly;
    // Each way of presenting gets a new window, since the mode is an option given at creation.
    ASSERT_TRUE(Reopen(options));
    for (const Case& c : cases) {
      SCOPED_TRACE(changesOnly ? "presenting changes" : "swapping");
      DrawList before, after;
      RenderDemo::DemoOptions demo;
      demo.dialog = c.dialogBefore;
      RenderDemo::BuildDemoScene(demo, kWidth, kHeight, 0.0f, before);
      demo.dialog = c.dialogAfter;
      RenderDemo::BuildDemoScene(demo, kWidth, kHeight, 0.0f, after);
      c.change(after);

      backend_->SetPartialRedraw(false);
      const Pixels wholeBefore = Capture(before);
      backend_->SetPartialRedraw(true);
      // The first frame puts the old picture in place and the second, drawn over it, is the one
      // being measured.
      backend_->Render(before);
      backend_->Render(after);
      // Both areas have to be read before the next capture, which renders again and would replace
      // them.
      const Rect redrawn = backend_->LastRedrawn();
      const std::vector<Rect> presented = backend_->LastPresented();
      const Pixels partial = Capture(after);
      backend_->SetPartialRedraw(false);
      const Pixels whole = Capture(after);
      // The picture reached by partial drawing is held against the same list drawn whole; a
      // difference of 2 in a channel is allowed as rounding.
      EXPECT_LE(WorstDifference(partial, whole), 2) << c.name;
      // The window showed the picture before; every pixel that changed must be among those presented.
      int unshown = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const glm::ivec4 was = wholeBefore.At(x, y), now = whole.At(x, y);
          // Pixels within the same margin of 2 in all four channels count as unchanged and need
          // not have been presented.
          if (glm::all(glm::lessThanEqual(glm::abs(was - now), glm::ivec4(2)))) continue;
          // The rectangles are half open: one at x 10 with width 5 covers columns 10 to 14.
          const bool inside = std::any_of(presented.begin(), presented.end(), [&](const Rect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
          });
          unshown += inside ? 0 : 1;
        }
      EXPECT_EQ(unshown, 0) << c.name << ": changed pixels left out of what was presented";
      if (c.partial) {
        // Half of 200 by 320 is 32000 pixels.
        EXPECT_LT(redrawn.width * redrawn.height, 0.5f * kWidth * kHeight) << c.name;
      }
    }
  }
}

// Turns every frame, so every frame it runs has a new picture.
class Spinner : public Component {
 protected:
  void OnUpdate() override { GetTransform().Rotate({0, 1, 0}); }
};

TEST_F(SdlBackendTest, AHiddenWindowHoldsItsTimeAndDrawsNoFrames) {
  World::Reset();
  World& world = World::Get();
  world.SetBackend(backend_.get());
  GameObject::Create("Camera").AddComponent<Camera>();
  GameObject& spinner = GameObject::Create("Spinner");
  spinner.AddComponent<MeshRenderer>();
  spinner.AddComponent<Spinner>();
  // Events are polled first so that the window's being hidden or shown reaches the world in the
  // same frame.
  auto frame = [&] {
    FrameEvents events;
    backend_->PollEvents(events);
    world.Frame(backend_->FrameDelta(), events);
  };
  // The window system reports hiding and showing in its own time, so up to 40 frames are run until
  // the world's state follows.
  auto frameUntil = [&](bool paused) {
    for (int i = 0; i < 40 && world.Paused() != paused; ++i) frame();
    return world.Paused() == paused;
  };
  for (int i = 0; i < 5; ++i) frame();
  // The spinner changes the picture in each frame, so none of the five may be skipped.
  EXPECT_EQ(world.Frames().drawn, 5);

  SDL_HideWindow(backend_->Window());
  ASSERT_TRUE(frameUntil(true)) << "hiding the window pauses the application";
  const double time = world.Time();
  const int64_t drawn = world.Frames().drawn;
  for (int i = 0; i < 3; ++i) {
    // A hidden window may have the poll wait for an event; pushing one lets each of the three
    // frames go ahead.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
    frame();
  }
  // Exact equality is meant: a paused frame adds nothing at all to the time.
  EXPECT_EQ(world.Time(), time) << "no time passes while hidden";
  EXPECT_EQ(world.Frames().drawn, drawn) << "a hidden window draws nothing";

  SDL_ShowWindow(backend_->Window());
  ASSERT_TRUE(frameUntil(false));
  EXPECT_GT(world.Frames().drawn, drawn);
  EXPECT_LT(world.DeltaTime(), FrameClock::kMaxDelta) << "the hidden stretch is not counted as a frame's time";
  world.SetBackend(nullptr);
  World::Reset();
}

// Shows the time in hundredths, as a play's clock does: above 100 Hz some
// frames leave the label as it was.
class HundredthsClock : public Component {
 public:
  Text* label = nullptr;

 protected:
  void OnUpdate() override {
    // The fraction is cut off, so 1.239 s shows as 123. At 144 Hz a frame lasts about 6.9 ms, less
    // than the 10 ms between two values, and so some frames produce the same text.
    label->SetText(std::to_string(static_cast<long long>(Time::Now() * 100.0)));
    // Asked for in each update, also when the text stays the same; otherwise the loop could settle
    // into waiting for input and the clock would stand.
    World::Get().RequestNextFrame();
  }
};

// Sees how long the backend waited for input before each frame.
struct WaitWatch final : FrameDriver {
  // `waited` adds up over all frames, while `last` is overwritten by each and so holds the wait
  // just before the latest one.
  double waited = 0.0, last = 0.0;
  void BeforeFrame(FrameEvents& events) override {
    last = events.idleSeconds;
    waited += last;
  }
  void AfterFrame() override {}
  bool Busy() const override { return false; }
};

// Counts a hold the way the board does: from zero at the press, the press
// frame's own duration included.
class HoldTimer : public Component {
 public:
  // Negative until the first press, which keeps the update from adding time to a hold that never
  // began.
  double held = -1.0;

 protected:
  void OnUpdate() override {
    const World::PointerState& pointer = World::Get().Pointer();
    if (pointer.down) held = 0.0;
    if (pointer.held && held >= 0.0) held += Time::DeltaTime();
  }
};

TEST_F(SdlBackendTest, ARunningClockKeepsTheDisplaysPaceOnFastDisplays) {
  for (int hz : {120, 144}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    World& world = OnDisplayOf(hz);
    GameObject::Create("Camera").AddComponent<Camera>();
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& label = GameObject::Create("Label", &canvas.GetTransform());
    label.AddComponent<RectTransform>();
    GameObject::Create("Clock").AddComponent<HundredthsClock>().label = &label.AddComponent<Text>();
    // Declared before the loop that keeps a pointer to it, so it is destroyed after the loop.
    WaitWatch watch;
    FrameLoop loop(*backend_, &watch);
    std::vector<double> deltas;
    for (int i = 0; i < 90; ++i) {
      loop.Step();
      // The first delta is left out because it can include the time spent setting up the scene.
      if (i > 0) deltas.push_back(world.DeltaTime());
    }
    EXPECT_EQ(watch.waited, 0.0) << "no frame waits for input while the clock runs";
    std::sort(deltas.begin(), deltas.end());
    // Only frames shorter than a hundredth can leave the clock's text as it was:
    // a machine too busy to draw that fast has nothing to skip.
    if (deltas[deltas.size() / 2] < 0.009) {
      EXPECT_LT(deltas.back(), FrameClock::kMaxDelta);
      EXPECT_GT(world.Frames().skipped, 0) << "some frames leave the hundredths as they were";
    }
    world.SetBackend(nullptr);
    World::Reset();
  }
}

TEST_F(SdlBackendTest, AHoldAfterAnIdleStretchCountsFromThePress) {
  World& world = OnDisplayOf(144);
  GameObject::Create("Camera").AddComponent<Camera>();
  HoldTimer& hold = GameObject::Create("Board").AddComponent<HoldTimer>();
  WaitWatch watch;
  FrameLoop loop(*backend_, &watch);
  for (int i = 0; i < 5; ++i) loop.Step();  // the picture stands: the engine may wait

  // Written by the finger thread and read by the test's thread, hence atomic.
  std::atomic<std::chrono::steady_clock::time_point> pressed{};
  std::thread finger([this, &pressed] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Taken before the event is pushed, so the time since the press is never measured too short.
    pressed = std::chrono::steady_clock::now();
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    // The press is built by hand, so it has to carry the id of the window it is meant for.
    press.button.windowID = SDL_GetWindowID(backend_->Window());
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = kWidth / 2;
    press.button.y = kHeight / 2;
    SDL_PushEvent(&press);
  });
  const double before = world.Time();
  // Stepping, never blocked in join: time spent outside the engine's wait would
  // be a frame's time. A busy machine may time out a wait before the press.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The pointer is looked at after each step, and the loop stops on the very frame that saw the
  // press, so `last` is the wait that the press ended.
  do loop.Step();
  while (!world.Pointer().down && std::chrono::steady_clock::now() < giveUp);
  // Joined before the assertion: a failed one returns at once, and destroying a thread that is
  // still joinable ends the program.
  finger.join();
  ASSERT_TRUE(world.Pointer().down) << "the press ends the wait";
  EXPECT_GT(watch.last, 0.0);
  EXPECT_GE(world.Time() - before, watch.last) << "the wait is real time: routines wake on time";
  // Against the time since the press (and a frame's pace), so a slow frame after
  // it is no failure; the 150 ms waited before it would be.
  const std::chrono::duration<double> sincePress = std::chrono::steady_clock::now() - pressed.load();
  // Had the 150 ms wait been counted, the hold would start at 0.15 s or more, while a press
  // handled within a few milliseconds allows little more than 0.05.
  EXPECT_LT(hold.held, sincePress.count() + 0.05) << "the wait before the press is not held time: no gauge at once";
  world.SetBackend(nullptr);
  World::Reset();
}

TEST_F(SdlBackendTest, ScreenshotsNeedAFrameAndAKnownType) {
  LogCapture log;
  // No frame has been rendered yet, so there is no picture to save; the .tga attempt below has one
  // and fails on its type.
  EXPECT_FALSE(backend_->SaveScreenshot("/tmp/ms3d-none.png"));
  backend_->Render(EmptyScreen());
  EXPECT_FALSE(backend_->SaveScreenshot("/tmp/ms3d-shot.tga"));
  const auto png = std::filesystem::temp_directory_path() / "ms3d-shot.png";
  EXPECT_TRUE(backend_->SaveScreenshot(png.string()));
  int width = 0, height = 0, channels = 0;
  // Reads the size from the file's header without decoding the picture.
  EXPECT_TRUE(stbi_info(png.string().c_str(), &width, &height, &channels));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  std::filesystem::remove(png);
}

TEST_F(SdlBackendTest, AssetsAreReadFromTheAssetsFolderOnly) {
  std::string font;
  EXPECT_TRUE(backend_->ReadAsset("fonts/DejaVuSans.ttf", font));
  EXPECT_GT(font.size(), 100000u);
  // A marker value: a failed read must leave the caller's string as it was.
  std::string missing = "untouched";
  EXPECT_FALSE(backend_->ReadAsset("fonts/missing.ttf", missing));
  EXPECT_EQ(missing, "untouched");
  // A path that climbs out of the folder is refused, and so is an absolute one, whether or not
  // such a file exists.
  EXPECT_FALSE(backend_->ReadAsset("../CMakeLists.txt", missing));
  EXPECT_FALSE(backend_->ReadAsset("/etc/hostname", missing));
}

TEST(SdlBackendStart, FailsWithAMessageInsteadOfCrashing) {
  SdlOptions bad;
  bad.width = 0;
  std::string error;
  EXPECT_EQ(SdlBackend::Create(bad, error), nullptr);
  EXPECT_NE(error.find("not valid"), std::string::npos);

  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  std::string saved = display ? display : "";
  setenv("DISPLAY", ":12345", 1);  // no server there
  // Names the X11 driver outright, so SDL cannot open a window through another one and turn the
  // expected failure into a success.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  error.clear();
  EXPECT_EQ(CreateSdlBackend(SdlOptions{}, error), nullptr);
  EXPECT_FALSE(error.empty());
  unsetenv("SDL_VIDEODRIVER");
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

// Mesa's software rasteriser threads (it names them "llvmpipe-N") once a
// window of the backend has drawn, with LP_NUM_THREADS as `chosen`; 0 on
// another renderer.
int RasterizerThreadsWith(const char* chosen) {
  // Set before the window is created, since the renderer takes its thread count when it starts up.
  if (chosen) setenv("LP_NUM_THREADS", chosen, 1);
  else unsetenv("LP_NUM_THREADS");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.assetsFolder = MS3D_SOURCE_ASSETS;
  std::string error;
  auto backend = SdlBackend::Create(options, error);
  // Kept apart from 0: the callers skip on 0, but -1 goes on to their comparison and fails it.
  if (!backend) return -1;
  backend->Render(DrawList{});
  int threads = 0;
  // On Linux this folder has one entry per thread of the process, and the file comm inside holds
  // the thread's name. The comparison adds 1 for a name with the prefix and 0 otherwise.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    threads += name.rfind("llvmpipe-", 0) == 0;
  }
  return threads;
}

TEST(SdlBackendStart, MesasSoftwareRasterizerRunsFourThreadsWhenTheUserChoseNone) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  const int threads = RasterizerThreadsWith(nullptr);
  if (threads == 0) GTEST_SKIP() << "not drawing with Mesa's llvmpipe";
  // Four is a ceiling: a machine with 2 hardware threads gets 2, one with 16 gets 4.
  EXPECT_EQ(threads, std::min(4, int(std::thread::hardware_concurrency())));
}

TEST(SdlBackendStart, MesasSoftwareRasterizerRunsTheThreadsTheUserChose) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  const int threads = RasterizerThreadsWith("2");
  if (threads == 0) GTEST_SKIP() << "not drawing with Mesa's llvmpipe";
  EXPECT_EQ(threads, 2);
}

TEST(SdlBackendStart, PreferencePathIsAWritableFolderOfTheGivenName) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string name = "ms3d-preference-test-" + std::to_string(::getpid());
  std::string error;
  std::filesystem::path path = SdlPreferencePath(name, error);
  EXPECT_EQ(error, "");
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // The path may end in a separator; after normalizing, parent_path strips that and leaves the
  // folder itself, whose last part is the name.
  EXPECT_EQ(path.lexically_normal().parent_path().filename(), name);
  // The name is used for two nested folders, so going up once more removes the outer one along
  // with the inner.
  std::filesystem::remove_all(path.lexically_normal().parent_path().parent_path());
}

// A data folder that cannot be made (here under a plain file, which even
// root cannot write into) is still the place saves go to, never the current folder.
TEST(SdlBackendStart, PreferencePathThatCannotBeMadeIsNamedWithWhy) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ms3d-no-home-" + std::to_string(::getpid()));
  std::ofstream(file).put('x');
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Saved as a copy before the variable is overwritten, and put back before the checks, so a
  // failing check leaves the user's data folder setting intact.
  const std::string kept = previous ? previous : "";
  setenv("XDG_DATA_HOME", (file / "share").c_str(), 1);
  std::string error;
  const std::filesystem::path path = SdlPreferencePath("ms3d-test", error);
  if (previous) setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::filesystem::remove(file);
  EXPECT_NE(error, "");
  // The path is still reported in full, with the name twice, even though a plain file stands where
  // its parent folder would have to be.
  EXPECT_EQ(path, file / "share" / "ms3d-test" / "ms3d-test");
}

}  // namespace
}  // namespace Engine
