// The window changes size under a running game (a drag, a maximise, full
// screen): the next frame must fill the new size as a window opened at that
// size does, and a request the window system refuses must not end the game.
// These tests open real windows; they run under X without a window manager
// (Xvfb; DISPLAY=:99) and skip without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BackendPixels.h"
#include "DemoScene.h"
#include "XRequests.h"
#include "engine/Logger.h"
#include "engine/sdl/SdlBackend.h"

namespace Engine {
namespace {

constexpr int kWidth = 200, kHeight = 320;

class WindowSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb :99; DISPLAY=:99)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  static std::unique_ptr<SdlBackend> Open(int width, int height, bool fullscreen = false, bool changesOnly = true) {
    SdlOptions options;
    options.width = width;
    options.height = height;
    options.fullscreen = fullscreen;
    options.presentChangesOnly = changesOnly;
    options.assetsFolder = MS3D_SOURCE_ASSETS;
    std::string error;
    auto backend = SdlBackend::Create(options, error);
    EXPECT_TRUE(backend) << error;
    return backend;
  }

  // With a dialog, whose blurred backdrop is drawn anew each frame, or without, so that a frame can change nothing.
  static DrawList Demo(int width, int height, bool dialog = true) {
    RenderDemo::DemoOptions options;
    options.dialog = dialog;
    DrawList list;
    RenderDemo::BuildDemoScene(options, width, height, 0.0f, list);
    return list;
  }

  // The picture of a window opened at this size.
  static Pixels Fresh(int width, int height) {
    auto backend = Open(width, height);
    return backend ? Capture(*backend, Demo(width, height)) : Pixels{};
  }

  // Frames until the backend has heard of the window's size: X answers a resize in its own time.
  static bool PollUntilSize(SdlBackend& backend, int width, int height) {
    for (int i = 0; i < 200; ++i) {
      FrameEvents events;
      backend.PollEvents(events);
      if (backend.Screen().width == width && backend.Screen().height == height) return true;
      SDL_Delay(5);
    }
    return false;
  }

  static Rect Whole(int width, int height) { return {0, 0, float(width), float(height)}; }
};

// Every error X reported so far has reached the backend (and its log) by the next frame.
void SyncAndPoll(SdlBackend& backend) {
  SyncWithX(backend.Window());
  FrameEvents events;
  backend.PollEvents(events);
}

TEST_F(WindowSizeTest, AResizedWindowDrawsWhatAWindowOpenedAtThatSizeDraws) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"grown", 300, 480}, {"shrunk", 200, 280}, {"a pixel wider and taller", 201, 321}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels reference = Fresh(c.width, c.height);
    ASSERT_EQ(reference.width, c.width);
    auto backend = Open(kWidth, kHeight);
    ASSERT_TRUE(backend);
    backend->Render(Demo(kWidth, kHeight));
    LogCapture log;
    SDL_SetWindowSize(backend->Window(), c.width, c.height);
    ASSERT_TRUE(PollUntilSize(*backend, c.width, c.height));
    EXPECT_TRUE(backend->NeedsRedraw());

    const DrawList resized = Demo(c.width, c.height);
    backend->Render(resized);
    EXPECT_EQ(backend->LastPresented(), std::vector<Rect>{Whole(c.width, c.height)}) << "the new picture, whole";
    EXPECT_LE(WorstDifference(Capture(*backend, resized), reference), 2);
    SyncAndPoll(*backend);
    EXPECT_FALSE(log.Contains("refused")) << log.Messages().back();
  }
}

TEST_F(WindowSizeTest, FullScreenWithoutAWindowManagerFillsTheScreen) {
  LogCapture log;
  auto backend = Open(kWidth, kHeight, true);
  ASSERT_TRUE(backend);
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
  SyncAndPoll(*backend);
  ASSERT_EQ(backend->Screen().width, screen.w);
  ASSERT_EQ(backend->Screen().height, screen.h);
  const Pixels picture = Capture(*backend, Demo(screen.w, screen.h));
  SyncAndPoll(*backend);
  EXPECT_FALSE(log.Contains("refused"));
  backend.reset();
  EXPECT_LE(WorstDifference(picture, Fresh(screen.w, screen.h)), 2);
}

TEST_F(WindowSizeTest, ARefusedRequestIsLoggedAndThePictureShownWholeAgain) {
  auto backend = Open(kWidth, kHeight);
  ASSERT_TRUE(backend);
  const DrawList list = Demo(kWidth, kHeight, false);
  SyncAndPoll(*backend);  // the window's first expose
  backend->Render(list);
  backend->Render(list);
  if (!backend->LastPresented().empty()) GTEST_SKIP() << "this display swaps whole frames";

  LogCapture log;
  if (!RefuseAnXRequest(backend->Window())) GTEST_SKIP() << "needs X11";
  SyncAndPoll(*backend);
  EXPECT_TRUE(log.Contains("refused 1 request")) << (log.Messages().empty() ? "" : log.Messages().back());
  EXPECT_TRUE(backend->NeedsRedraw());
  backend->Render(list);
  EXPECT_EQ(backend->LastPresented(), std::vector<Rect>{Whole(kWidth, kHeight)});

  // Refused frame after frame: boxes are given up for whole swaps, which always work.
  for (int frame = 0; frame < 3; ++frame) {
    RefuseAnXRequest(backend->Window());
    SyncAndPoll(*backend);
    backend->Render(list);
  }
  EXPECT_TRUE(log.Contains("swapping whole frames"));
  backend->Render(list);
  EXPECT_EQ(backend->LastPresented(), std::vector<Rect>{Whole(kWidth, kHeight)});
  const Pixels swapped = Capture(*backend, list);
  backend.reset();
  auto swapping = Open(kWidth, kHeight, false, false);
  ASSERT_TRUE(swapping);
  EXPECT_LE(WorstDifference(swapped, Capture(*swapping, list)), 2) << "the picture of a backend that always swaps";
}

}  // namespace
}  // namespace Engine
