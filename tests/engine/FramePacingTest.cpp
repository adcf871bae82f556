// Frames that change nothing on screen draw nothing, while time, routines and
// tweens keep their pace; a paused application holds its time.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "EngineFixture.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "engine/draw/Render.h"

using namespace Engine;
using namespace EngineTesting;

namespace {

// Counts the draw lists that reach the headless backend to tell drawn frames from skipped ones,
// while tweens, routines and pauses run. The fixture builds a camera, a light, a mesh, and a label
// and an image under a canvas, then runs two frames so that the first picture is already out. A
// test makes a change and calls DrawnIn(), which runs frames and returns how many were drawn.
// Frames last 1/60 s, so the expected frame numbers follow from the delays in seconds. Host adds
// nothing to Component and serves as the owner that tweens and routines are started on.
class Host : public Component {};

// The text is taken by value so that it lives in the coroutine's own frame across the wait; a
// reference to the caller's temporary would dangle. The label is held by reference and has to
// outlive the routine.
Routine SetTextAfter(double seconds, Text& label, std::string text) {
  co_await WaitForSeconds{seconds};
  label.SetText(std::move(text));
}

class FramePacingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    backend_.SetRecordDrawList(true);
    camera_ = &AddMainCamera();
    GameObject& light = GameObject::Create("Light");
    light_ = &light.AddComponent<Light>();
    GameObject& tile = GameObject::Create("Tile");
    mesh_ = &tile.AddComponent<MeshRenderer>();
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& label = GameObject::Create("Label", &canvas.GetTransform());
    rect_ = &label.AddComponent<RectTransform>();
    label_ = &label.AddComponent<Text>();
    label_->SetText("00:00");
    GameObject& ring = GameObject::Create("Ring", &canvas.GetTransform());
    ring.AddComponent<RectTransform>();
    image_ = &ring.AddComponent<Image>();
    host_ = &GameObject::Create("Host").AddComponent<Host>();
    Frames(2);
  }

  // Draw lists handed to the backend by the next `frames` frames.
  int DrawnIn(int frames) {
    // The backend's count runs on from SetUp, so only the difference belongs to these frames.
    const int before = backend_.RenderCount();
    Frames(frames);
    return backend_.RenderCount() - before;
  }

  Camera* camera_ = nullptr;
  Light* light_ = nullptr;
  MeshRenderer* mesh_ = nullptr;
  RectTransform* rect_ = nullptr;
  Text* label_ = nullptr;
  Image* image_ = nullptr;
  Host* host_ = nullptr;
};

TEST_F(FramePacingTest, AStillPictureIsDrawnOnceWhileRoutinesAndTweensKeepTheirTime) {
  EXPECT_EQ(DrawnIn(30), 0);
  // The tween's callbacks capture these locals by reference, so it has to finish within the test;
  // it does so after 15 frames.
  float value = 0.0f;
  int tweenDone = -1;
  World()
      .Tweens()
      .To(
          *host_, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.25f)
      .OnComplete([&] { tweenDone = static_cast<int>(Time::FrameCount()); });
  host_->StartRoutine("Later", SetTextAfter(0.5, *label_, "00:01"));
  const int64_t start = Time::FrameCount();

  // The tween moves nothing on screen, so its frames draw nothing but keep the engine awake.
  Frames(1);
  // A running tween needs its next step at once, so the backend may not wait at all, even though
  // nothing is drawn.
  EXPECT_EQ(backend_.LastMayWait(), 0.0);
  EXPECT_EQ(DrawnIn(14), 0);
  EXPECT_EQ(tweenDone, start + 15) << "0.25 s of 1/60 s frames";
  EXPECT_FLOAT_EQ(value, 1.0f);

  Frames(1);
  // 1 + 14 + 1 = 16 frames have run, so 30 - 16 = 14 frames, about 0.233 s, are left of the half
  // second.
  EXPECT_NEAR(backend_.LastMayWait(), 0.5 - 16.0 / 60.0, 1e-6) << "until the routine wakes";
  // These end at frame 29, one short of the 30 that make half a second.
  EXPECT_EQ(DrawnIn(13), 0);
  EXPECT_EQ(label_->GetText(), "00:00");
  EXPECT_EQ(DrawnIn(1), 1) << "the routine's change is drawn in the frame it resumes";
  EXPECT_EQ(Time::FrameCount(), start + 30);
  EXPECT_EQ(label_->GetText(), "00:01");

  Frames(1);
  EXPECT_EQ(backend_.LastMayWait(), std::numeric_limits<double>::infinity()) << "nothing scheduled";
  const World::FrameCounts counts = World().Frames();
  // Each counted frame is either drawn or skipped, so the two add up to the frame count.
  EXPECT_EQ(counts.drawn + counts.skipped, Time::FrameCount());
}

TEST_F(FramePacingTest, EveryChangeToThePictureIsDrawnAndASameValueIsNot) {
  // The cases share one scene and run in order, so their changes add up. The mesh is already
  // inactive when its colour changes, and that still counts as a change to the picture.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"position",
       [&] {
         mesh_->GetTransform().SetLocalPosition({1, 0, 0});
       }},
      {"rotation",
       [&] {
         mesh_->GetTransform().SetLocalEulerAngles({0, 10, 0});
       }},
      {"scale",
       [&] {
         mesh_->GetTransform().SetLocalScale({2, 2, 2});
       }},
      {"activity", [&] { mesh_->GetGameObject().SetActive(false); }},
      {"mesh colour",
       [&] {
         mesh_->SetColor({1, 0, 0, 1});
       }},
      {"label text", [&] { label_->SetText("00:02"); }},
      {"label colour",
       [&] {
         label_->SetColor({1, 1, 1, 0.5f});
       }},
      {"fill", [&] { image_->SetFillAmount(0.5f); }},
      {"layout",
       [&] {
         rect_->SetAnchoredPosition({10, 20});
       }},
      {"light", [&] { light_->SetIntensity(0.5f); }},
      {"camera", [&] { camera_->SetFieldOfView(40.0f); }},
      {"window size",
       [&] {
         backend_.SetScreen({720, 1280, {0, 0, 720, 1280}});
       }},
      {"safe area",
       [&] {
         backend_.SetScreen({720, 1280, {0, 60, 720, 1160}});
       }},
  };
  for (const Case& c : cases) {
    c.change();
    // Running three frames and expecting one draw catches a change that is missed (0) as well as
    // one that keeps on drawing (2 or 3).
    EXPECT_EQ(DrawnIn(3), 1) << c.what;
    c.change();  // the same value again
    EXPECT_EQ(DrawnIn(3), 0) << c.what << " set to the value it has";
  }
}

TEST_F(FramePacingTest, AnOpaqueBlurredBackdropLeavesOutTheScreenPassUnderIt) {
  GameObject& blurCamera = GameObject::Create("Blur Camera");
  blurCamera.GetTransform().SetLocalPosition({0, 0, 10});
  auto target = std::make_shared<RenderTexture>(1080, 1920, 24);
  // This camera renders into the texture that the backdrop's material samples, so the scene
  // reaches the screen only through the blurred copy.
  blurCamera.AddComponent<Camera>().SetTargetTexture(target);
  Material blur("Blur");
  blur.SetTexture("_CameraOpaqueTexture", target);
  blur.SetBlur(12.0f);
  GameObject& backdrop = GameObject::Create("Backdrop", label_->GetTransform().Parent());
  // First among its siblings, the backdrop lies under the label and the image; the anchors from 0
  // to 1 with no extra size stretch it over its whole parent.
  backdrop.GetTransform().SetSiblingIndex(0);
  RectTransform& rect = backdrop.AddComponent<RectTransform>();
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetSizeDelta({0, 0});
  backdrop.AddComponent<Image>().SetMaterial(&blur);
  Frames(1);

  const DrawList& list = World().LastDrawList();
  // Two cameras are active, so a single pass means one was dropped. The check is fatal because
  // front() below needs a pass to read.
  ASSERT_EQ(list.passes.size(), 1u) << "the screen pass under the opaque backdrop is left out";
  EXPECT_EQ(list.passes.front().renderTarget, 0);
  EXPECT_EQ(list.ui.front().kind, UiKind::Texture);
  // Whatever changes, over the backdrop or under it, makes a frame.
  label_->SetText("00:03");
  EXPECT_EQ(DrawnIn(1), 1);
  // The mesh now shows only through the backdrop's texture, and moving it must still cause a draw.
  mesh_->GetTransform().SetLocalPosition({0, 1, 0});
  EXPECT_EQ(DrawnIn(1), 1);
  light_->SetIntensity(0.3f);
  EXPECT_EQ(DrawnIn(1), 1);
}

TEST_F(FramePacingTest, PausedTimeStandsStillAndNothingIsDrawn) {
  host_->StartRoutine("Later", SetTextAfter(0.1, *label_, "00:01"));
  // The routine needs 0.1 s, which is 6 frames; 3 pass here and 3 are left for after the pause.
  Frames(3);
  const double time = Time::Now();
  const int64_t frame = Time::FrameCount();
  backend_.QueuePause(true);
  // Changed during the pause, the label is not drawn in any of the 30 paused frames but shows up
  // in the first frame after it.
  label_->SetText("changed while paused");
  EXPECT_EQ(DrawnIn(30), 0);
  EXPECT_TRUE(World().Paused());
  EXPECT_EQ(Time::Now(), time);
  EXPECT_EQ(Time::FrameCount(), frame);
  EXPECT_EQ(label_->GetText(), "changed while paused") << "the routine waits";

  backend_.QueuePause(false);
  EXPECT_EQ(DrawnIn(1), 1);
  EXPECT_FALSE(World().Paused());
  EXPECT_EQ(Time::FrameCount(), frame + 1) << "play goes on from where it stopped";
  // Frame 5 of the routine's 6, so the label must not have changed yet.
  Frames(1);
  EXPECT_EQ(label_->GetText(), "changed while paused");
  Frames(1);
  EXPECT_EQ(label_->GetText(), "00:01") << "6 frames after the start, the pause not counted";
}

}  // namespace
